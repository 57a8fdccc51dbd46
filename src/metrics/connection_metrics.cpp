/*
 * Turns the running totals of connections and sent bytes into three metric families whenever
 * metrics are written.
 */
#include "metrics/connection_metrics.hpp"

namespace vemra::metrics {

void ConnectionMetrics::writeMetrics(MetricsText& out) const {
  // Closed before opened: both only grow, so the difference never drops below zero.
  const std::uint64_t closed = counters_.sum(kClosed);
  // A connection that opens and closes between the two reads still counts as open: 5 closed, then
  // 8 opened instead of 7, gives 3.
  const std::uint64_t opened = counters_.sum(kOpened);
  out.family("vemra_http_connections_open", "gauge", "HTTP connections open now.");
  out.sample("vemra_http_connections_open", {}, opened - closed);
  out.family("vemra_http_connections_total", "counter", "HTTP connections accepted.");
  out.sample("vemra_http_connections_total", {}, opened);
  out.family("vemra_http_sent_bytes_total", "counter",
             "Bytes of HTTP responses written to clients, header and body.");
  out.sample("vemra_http_sent_bytes_total", {}, counters_.sum(kSentBytes));
}

}  // namespace vemra::metrics
