#pragma once
// Who is asking: a demo bearer token first, then the single-sign-on credential. Fixed at
// construction; safe for concurrent use (the demo registry locks for itself).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "auth/demo_auth.hpp"
#include "auth/sso_verifier.hpp"
#include "http/http_types.hpp"

namespace vemra::auth {

// Who is asking: a user name and whether the request is identified at all.
struct Identity {
  std::string username;
  bool ok = false;
  // Identified by the single-sign-on cookie, which a browser sends on any site's behalf, so that
  // its writes must show they come from the site itself.
  bool viaCookie = false;
  // Not identified because the demo token could not be checked: the store is out of reach.
  bool unavailable = false;
  // Named in the editors' list: may change any article.
  bool editor = false;
};

// The name a verified single-sign-on credential stands for when no user header is configured.
inline constexpr std::string_view kSingleSignOnOwner = "sso-owner";

// Who a verified request is, beyond its credential.
struct IdentityRules {
  // The header in which the proxy names the signed-in person; empty: every single-sign-on
  // request is kSingleSignOnOwner. Read only from a request whose credential verified, so that
  // a client cannot name itself past the proxy.
  std::string userHeader{};
  // The user names, demo or single sign-on, who are editors.
  std::vector<std::string> editors{};
};

// The demo token the request carries in Authorization: after exactly "Bearer " when that prefix
// is there, trimmed; empty when there is none.
std::string_view demoToken(const http::Request& r);

class IdentityResolver {
 public:
  // `sso` must be set; `demo` is null outside the demo profile.
  IdentityResolver(std::shared_ptr<const ITokenVerifier> sso, std::shared_ptr<DemoAuth> demo,
                   IdentityRules rules = {});

  // With a user header, a verified single-sign-on request whose header is missing, repeated or
  // no user name (validUserName) is no identity.
  Identity identify(const http::Request& r) const;

 private:
  // The identified name with its role.
  Identity named(std::string username, bool viaCookie) const;
  // The single-sign-on user the request names; empty when it names none or is ambiguous.
  std::string_view singleSignOnUser(const http::Request& r) const;

  std::shared_ptr<const ITokenVerifier> sso_;
  std::shared_ptr<DemoAuth> demo_;
  IdentityRules rules_;
};

}  // namespace vemra::auth
