#pragma once
// The metrics listener's whole handler: GET (or HEAD) /metrics answers the Prometheus text of
// every source, in order; another method on that path is 405, any other path 404. Holds
// references to the sources, which must outlive it. Safe for concurrent use.

#include <vector>

#include "http/http_types.hpp"
#include "metrics/metrics_text.hpp"

namespace vemra::metrics {

class MetricsEndpoint final : public http::RequestHandler {
 public:
  explicit MetricsEndpoint(std::vector<const MetricsSource*> sources);

  bool readsBody(const http::Request&) const override { return false; }
  void serve(const http::Request& r, http::Response& w) const override;

 private:
  std::vector<const MetricsSource*> sources_;
};

}  // namespace vemra::metrics
