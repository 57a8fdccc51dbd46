#pragma once
// The root request handler of the handler set: the cross-origin layer, then the router over the
// route table. Holds a reference to the handler set, which must outlive it. Safe for concurrent
// use: nothing changes after construction.

#include <string>

#include "platform/http_types.hpp"
#include "web/cors.hpp"
#include "web/handler.hpp"
#include "web/request_metrics.hpp"
#include "web/router.hpp"

namespace vemra {

class RootHandler final : public http::RequestHandler {
 public:
  // `metrics`, when set, counts every request: by route, method and status, and its latency.
  RootHandler(const Handler& handler, std::string origin, std::string_view ssoHeader,
              RequestMetrics* metrics = nullptr);
  // The layer and the routes refer to this object.
  RootHandler(const RootHandler&) = delete;
  RootHandler& operator=(const RootHandler&) = delete;

  bool readsBody(const http::Request& r) const override;
  bool mayWait(const http::Request& r) const override;
  void serve(const http::Request& r, http::Response& w) const override;

 private:
  const Handler& handler_;
  Router router_;
  CorsLayer cors_;
  RequestMetrics* metrics_;
};

}  // namespace vemra
