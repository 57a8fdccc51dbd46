#pragma once
// The API's request metrics: requests by route pattern, method and status class, a latency
// histogram per route pattern, and demo sign-ins accepted and refused. Recording takes no lock.
// Safe for concurrent use.

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "http/http_types.hpp"
#include "metrics/latency_histograms.hpp"
#include "metrics/metrics_text.hpp"
#include "metrics/sharded_counters.hpp"
#include "web/route_count.hpp"

namespace vemra::web {

class RequestMetrics final : public metrics::MetricsSource {
 public:
  // `routes`: the route table's patterns, which name the series; they must outlive the metrics
  // (route tables are literals).
  explicit RequestMetrics(std::span<const std::string_view, kRouteCount> routes)
      : routes_(routes) {}

  // `route` is the route table's row (none for a request the router redirects or refuses).
  void record(std::optional<std::size_t> route, boost::beast::http::verb method, unsigned status,
              std::chrono::nanoseconds duration);
  void signIn(bool accepted) { signIns_.add(accepted ? 0 : 1); }

  void writeMetrics(metrics::MetricsText& out) const override;

 private:
  // One more row than the table: requests that reach no route.
  static constexpr std::size_t kRoutes = kRouteCount + 1;
  static constexpr std::size_t kMethods = 8;  // the common ones and "other"
  static constexpr std::size_t kStatusClasses = 5;

  std::span<const std::string_view, kRouteCount> routes_;
  metrics::ShardedCounters<kRoutes * kMethods * kStatusClasses> requests_;
  metrics::LatencyHistograms<kRoutes> latency_;
  metrics::ShardedCounters<2> signIns_;
};

}  // namespace vemra::web
