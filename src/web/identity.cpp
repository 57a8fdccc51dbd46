#include <string_view>

#include "platform/text.hpp"
#include "web/handler.hpp"

namespace vemra {

Identity Handler::identity(const http::Request& r) const {
  if (demo) {
    // Only this exact prefix is removed; "bearer " in another case stays and finds no session.
    constexpr std::string_view kPrefix = "Bearer ";
    std::string_view credential = r.header("Authorization");
    if (credential.starts_with(kPrefix)) credential.remove_prefix(kPrefix.size());
    std::string user = demo->Authenticated(text::trim(credential));
    if (!user.empty()) return {std::move(user), true};
  }
  const CredentialSource source = sso->Authenticate(r);
  if (source != CredentialSource::None) {
    return {.username = "sso-owner", .ok = true, .viaCookie = source == CredentialSource::Cookie};
  }
  return {};
}

}  // namespace vemra
