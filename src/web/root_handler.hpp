#pragma once
// The root request handler of the handler set: the cross-origin layer, the refusal of cross-site
// writes identified by a cookie, then the router over the route table. Holds a reference to the
// handler set, which must outlive it. Safe for concurrent use: nothing changes after construction.

#include <optional>
#include <string>
#include <string_view>

#include "platform/http_types.hpp"
#include "web/cors.hpp"
#include "web/cross_site.hpp"
#include "web/handler.hpp"
#include "web/request_metrics.hpp"
#include "web/router.hpp"

namespace vemra {

class RootHandler final : public http::RequestHandler {
 public:
  // `origin`: the configured allowed origins, sent unchanged and, split at commas, trusted for
  // cookie writes beside the site's own origins (the request's Host, and `publicUrl`'s when
  // set).
  // `metrics`, when set, counts every request: by route, method and status, and its latency.
  RootHandler(const Handler& handler, std::string origin, std::string_view ssoHeader,
              std::string_view publicUrl, RequestMetrics* metrics = nullptr);
  // The layer and the routes refer to this object.
  RootHandler(const RootHandler&) = delete;
  RootHandler& operator=(const RootHandler&) = delete;

  bool readsBody(const http::Request& r) const override;
  bool mayWait(const http::Request& r) const override;
  void serve(const http::Request& r, http::Response& w) const override;

 private:
  // The guard's refusal of r when it may change state and is identified by a cookie; the
  // identity is only worked out for a request the guard would refuse.
  std::optional<WriteRefusal> crossSiteRefusal(const http::Request& r) const;

  const Handler& handler_;
  CrossSiteGuard guard_;
  Router router_;
  CorsLayer cors_;
  RequestMetrics* metrics_;
};

}  // namespace vemra
