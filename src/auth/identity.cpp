/*
 * Turns a request into an identity by trying two credentials in turn: the Authorization token
 * against the demo registry, then the single-sign-on verifier. The first one that yields a user
 * name decides, and both routes end in the same step, which adds the editor role by looking that
 * name up in the configured list. Nothing is kept between calls.
 */
#include "auth/identity.hpp"

#include <algorithm>
#include <utility>

#include "base/text.hpp"
#include "base/user_name.hpp"

namespace vemra::auth {

std::string_view demoToken(const http::Request& r) {
  // Only this exact prefix is removed; "bearer " in another case stays and finds no session.
  constexpr std::string_view kPrefix = "Bearer ";
  std::string_view credential = r.header("Authorization");
  if (credential.starts_with(kPrefix)) credential.remove_prefix(kPrefix.size());
  return text::trim(credential);
}

IdentityResolver::IdentityResolver(std::shared_ptr<const ITokenVerifier> sso,
                                   std::shared_ptr<DemoAuth> demo, IdentityRules rules)
    : sso_(std::move(sso)), demo_(std::move(demo)), rules_(std::move(rules)) {}

Identity IdentityResolver::named(std::string username, bool viaCookie) const {
  // Searched before the move below, which leaves `username` without the name. The match is exact,
  // letter case included.
  const bool editor = std::ranges::find(rules_.editors, username) != rules_.editors.end();
  return {.username = std::move(username), .ok = true, .viaCookie = viaCookie, .editor = editor};
}

std::string_view IdentityResolver::singleSignOnUser(const http::Request& r) const {
  if (rules_.userHeader.empty()) return kSingleSignOnOwner;
  const auto [first, end] = r.message.equal_range(rules_.userHeader);
  // Two values could name two people: neither is taken.
  if (first == end || std::next(first) != end) return {};
  // A view into the request's own header, so identify copies it before the identity leaves.
  const std::string_view name = first->value();
  return validUserName(name) ? name : std::string_view{};
}

Identity IdentityResolver::identify(const http::Request& r) const {
  // A token that cannot be checked does not hide a single-sign-on credential.
  bool unchecked = false;
  if (demo_) {
    auto user = demo_->authenticated(demoToken(r));
    if (user && !user->empty()) return named(std::move(*user), false);
    // An error sets this; an empty name, meaning no such session, does not.
    unchecked = !user;
  }
  const CredentialSource source = sso_->authenticate(r);
  if (source != CredentialSource::None) {
    const std::string_view user = singleSignOnUser(r);
    if (!user.empty()) return named(std::string(user), source == CredentialSource::Cookie);
  }
  Identity nobody;
  // Also reached when a credential verified but named no usable user.
  nobody.unavailable = unchecked;
  return nobody;
}

}  // namespace vemra::auth
