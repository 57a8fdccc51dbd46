#pragma once
// What the content store reports for monitoring: which kind of store serves, each write of the
// content file (whether it succeeded and how long it took) and how many articles and revisions it
// holds. The store calls these as it changes; the kind, articles and revisions are shown once
// reported. Safe for concurrent use.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "metrics/latency_histograms.hpp"
#include "metrics/metrics_text.hpp"

namespace vemra::metrics {

class StoreMetrics final : public MetricsSource {
 public:
  void recordWrite(bool ok, std::chrono::nanoseconds duration);
  void setHoldings(std::size_t articles, std::size_t revisions);
  // The store's kind as an operator names it ("memory", "postgres"); a literal, kept by pointer.
  void setKind(const char* kind) { kind_.store(kind, std::memory_order_release); }
  // Whether the database behind the store answers; shown once reported.
  void setDatabaseUp(bool up) { databaseUp_.store(up ? 1 : 0, std::memory_order_relaxed); }

  void writeMetrics(MetricsText& out) const override;

 private:
  std::atomic<std::uint64_t> failures_{0};
  LatencyHistograms<1> writes_;
  std::atomic<bool> holdingsKnown_{false};
  std::atomic<std::uint64_t> articles_{0};
  std::atomic<std::uint64_t> revisions_{0};
  std::atomic<const char*> kind_{nullptr};
  std::atomic<int> databaseUp_{-1};  // -1: no database reported
};

}  // namespace vemra::metrics
