#include "metrics/latency_histograms.hpp"

#include <algorithm>

namespace vemra::metrics {

namespace {

// The bounds in whole nanoseconds, so that a request compares integers only.
constexpr auto kBoundNanoseconds = [] {
  std::array<std::int64_t, kLatencyBounds.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::int64_t>(kLatencyBounds[i] * 1e9 + 0.5);
  }
  return out;
}();

}  // namespace

std::size_t latencyBucket(std::chrono::nanoseconds duration) {
  return static_cast<std::size_t>(
      std::lower_bound(kBoundNanoseconds.begin(), kBoundNanoseconds.end(), duration.count()) -
      kBoundNanoseconds.begin());
}

}  // namespace vemra::metrics
