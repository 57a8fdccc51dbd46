#pragma once
// Who is asking: a demo bearer token first, then the single-sign-on credential. Fixed at
// construction; safe for concurrent use (the demo registry locks for itself).

#include <memory>
#include <string>
#include <string_view>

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
};

// The demo token the request carries in Authorization: after exactly "Bearer " when that prefix
// is there, trimmed; empty when there is none.
std::string_view demoToken(const http::Request& r);

class IdentityResolver {
 public:
  // `sso` must be set; `demo` is null outside the demo profile.
  IdentityResolver(std::shared_ptr<const ITokenVerifier> sso, std::shared_ptr<DemoAuth> demo);

  Identity identify(const http::Request& r) const;

 private:
  std::shared_ptr<const ITokenVerifier> sso_;
  std::shared_ptr<DemoAuth> demo_;
};

}  // namespace vemra::auth
