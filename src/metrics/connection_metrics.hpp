#pragma once
// The HTTP server's connection metrics: connections accepted and open, bytes sent. Counting takes
// no lock. Safe for concurrent use.

#include "http/http_observer.hpp"
#include "metrics/metrics_text.hpp"
#include "metrics/sharded_counters.hpp"

namespace vemra::metrics {

class ConnectionMetrics final : public http::ConnectionObserver, public MetricsSource {
 public:
  void opened() override { counters_.add(kOpened); }
  void closed() override { counters_.add(kClosed); }
  void sent(std::size_t bytes) override { counters_.add(kSentBytes, bytes); }

  void writeMetrics(MetricsText& out) const override;

 private:
  enum Slot : std::size_t { kOpened, kClosed, kSentBytes, kSlotCount };
  ShardedCounters<kSlotCount> counters_;
};

}  // namespace vemra::metrics
