#pragma once
// What the content store reports for monitoring: each write of the content file (whether it
// succeeded and how long it took) and how many articles and revisions it holds. The store calls
// these as it changes; the articles and revisions are shown once it has reported them. Safe for
// concurrent use.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/latency_histograms.hpp"
#include "platform/metrics_text.hpp"

namespace vemra {

class StoreMetrics final : public MetricsSource {
 public:
  void recordWrite(bool ok, std::chrono::nanoseconds duration);
  void setHoldings(std::size_t articles, std::size_t revisions);

  void writeMetrics(MetricsText& out) const override;

 private:
  std::atomic<std::uint64_t> failures_{0};
  LatencyHistograms<1> writes_;
  std::atomic<bool> holdingsKnown_{false};
  std::atomic<std::uint64_t> articles_{0};
  std::atomic<std::uint64_t> revisions_{0};
};

}  // namespace vemra
