#pragma once
// The check that a write identified by a cookie comes from the site itself. A browser attaches
// the cookie to requests that any page makes, and a plain HTML form on another site can post a
// body that reads as JSON; a header credential, by contrast, only a script or client sets, and a
// script on another origin only after the browser asked this server first. Fixed at
// construction; safe for concurrent use.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_types.hpp"

namespace vemra::web {

struct WriteRefusal {
  unsigned status;
  std::string_view message;
};

// Whether a request of this method may change state: every method but GET, HEAD and OPTIONS.
bool mayChangeState(std::string_view method);

class CrossSiteGuard {
 public:
  // `allowedOrigins`: the configured origins, separated by commas; `publicUrl`: the site's public
  // address, whose origin is the site's own beside the request's Host (either may be empty).
  CrossSiteGuard(std::string_view allowedOrigins, std::string_view publicUrl);

  // Why r may not go ahead as a write identified by a cookie; none when it may. First 403
  // "cross-site request": Sec-Fetch-Site says "cross-site", or an Origin is sent that is neither
  // the site's own (the Host under http:// or https://, or the public address's) nor an allowed
  // one; then 415 "unsupported media type": the Content-Type is not application/json, with or
  // without parameters. Only header fields are read, so the body need not have arrived.
  std::optional<WriteRefusal> refusal(const http::Request& r) const;

 private:
  bool trustedOrigin(std::string_view origin, const http::Request& r) const;

  // The allowed origins and the public address's, in the form origins are compared in.
  std::vector<std::string> trusted_;
};

}  // namespace vemra::web
