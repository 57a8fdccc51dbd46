#pragma once
// Latency histograms for a fixed number of series (one per route, say), counted on
// ShardedCounters: recording takes no lock. The buckets span 100 µs to 10 s. Safe for concurrent
// use.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "metrics/metrics_text.hpp"
#include "metrics/sharded_counters.hpp"

namespace vemra::metrics {

// Upper bounds of the buckets in seconds; one more bucket holds everything slower.
inline constexpr std::array<double, 16> kLatencyBounds{
    0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
    0.05,   0.1,     0.25,   0.5,   1,      2.5,   5,    10};

// The bucket of a duration: the first whose bound it does not exceed.
std::size_t latencyBucket(std::chrono::nanoseconds duration);

template <std::size_t Series>
class LatencyHistograms {
 public:
  void record(std::size_t series, std::chrono::nanoseconds duration) {
    counters_.add(series * kSlots + latencyBucket(duration));
    counters_.add(series * kSlots + kBuckets,
                  static_cast<std::uint64_t>(std::max<std::int64_t>(duration.count(), 0)));
  }

  // How many durations the series has recorded.
  std::uint64_t count(std::size_t series) const {
    std::uint64_t total = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) total += counters_.sum(series * kSlots + b);
    return total;
  }

  void write(MetricsText& out, std::string_view name, std::size_t series,
             MetricLabels labels) const {
    std::array<std::uint64_t, kBuckets> counts{};
    for (std::size_t b = 0; b < kBuckets; ++b) counts[b] = counters_.sum(series * kSlots + b);
    const double seconds = static_cast<double>(counters_.sum(series * kSlots + kBuckets)) / 1e9;
    out.histogram(name, labels, kLatencyBounds, counts, seconds);
  }

 private:
  static constexpr std::size_t kBuckets = kLatencyBounds.size() + 1;
  // Each series: its buckets, then the sum of its durations in nanoseconds.
  static constexpr std::size_t kSlots = kBuckets + 1;
  ShardedCounters<Series * kSlots> counters_;
};

}  // namespace vemra::metrics
