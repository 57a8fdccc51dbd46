#pragma once
// The API's request metrics: requests by route, method and status class, a latency histogram per
// route, demo sign-ins accepted and refused, and the article changes accepted (creations, edits,
// retirements). The route is the route table's pattern, except that the site's row is told
// apart by what it answered: "page", "asset", "media" or "not-found". Recording takes no lock.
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
  explicit RequestMetrics(std::span<const std::string_view, kRouteCount> routes);

  // `route` is the route table's row (none for a request the router redirects or refuses);
  // `path` the request's decoded path.
  void record(std::optional<std::size_t> route, std::string_view path,
              boost::beast::http::verb method, unsigned status, std::chrono::nanoseconds duration);
  void signIn(bool accepted) { signIns_.add(accepted ? 0 : 1); }

  void writeMetrics(metrics::MetricsText& out) const override;

 private:
  // The table's rows, then requests that reach no route, then what the site's row answered
  // beside pages (which keep its row).
  static constexpr std::size_t kUnroutedRow = kRouteCount;
  static constexpr std::size_t kAssetRow = kRouteCount + 1;
  static constexpr std::size_t kMediaRow = kRouteCount + 2;
  static constexpr std::size_t kNotFoundRow = kRouteCount + 3;
  static constexpr std::size_t kRoutes = kRouteCount + 4;
  static constexpr std::size_t kMethods = 8;  // the common ones and "other"
  static constexpr std::size_t kStatusClasses = 5;

  // The series row of a request to table row `route`.
  std::size_t seriesRow(std::optional<std::size_t> route, std::string_view path,
                        unsigned status) const;
  std::string_view rowName(std::size_t row) const;

  std::span<const std::string_view, kRouteCount> routes_;
  std::size_t listRow_;
  std::size_t articleRow_;
  std::size_t siteRow_;
  std::size_t mediaRow_;
  metrics::ShardedCounters<kRoutes * kMethods * kStatusClasses> requests_;
  metrics::LatencyHistograms<kRoutes> latency_;
  metrics::ShardedCounters<2> signIns_;
  metrics::ShardedCounters<3> changes_;  // created, updated, deleted
};

}  // namespace vemra::web
