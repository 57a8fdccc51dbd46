#include "auth/identity.hpp"

#include "base/text.hpp"

namespace vemra::auth {

std::string_view demoToken(const http::Request& r) {
  // Only this exact prefix is removed; "bearer " in another case stays and finds no session.
  constexpr std::string_view kPrefix = "Bearer ";
  std::string_view credential = r.header("Authorization");
  if (credential.starts_with(kPrefix)) credential.remove_prefix(kPrefix.size());
  return text::trim(credential);
}

IdentityResolver::IdentityResolver(std::shared_ptr<const ITokenVerifier> sso,
                                   std::shared_ptr<DemoAuth> demo)
    : sso_(std::move(sso)), demo_(std::move(demo)) {}

Identity IdentityResolver::identify(const http::Request& r) const {
  // A token that cannot be checked does not hide a single-sign-on credential.
  bool unchecked = false;
  if (demo_) {
    auto user = demo_->authenticated(demoToken(r));
    if (user && !user->empty()) return {std::move(*user), true};
    unchecked = !user;
  }
  const CredentialSource source = sso_->authenticate(r);
  if (source != CredentialSource::None) {
    return {.username = "sso-owner", .ok = true, .viaCookie = source == CredentialSource::Cookie};
  }
  Identity nobody;
  nobody.unavailable = unchecked;
  return nobody;
}

}  // namespace vemra::auth
