#pragma once
// The process figures every Prometheus client shows under the same names: start time, resident
// memory, CPU time and open and allowed file descriptors, read from the kernel at each scrape.
// A figure the kernel does not give is left out.

#include <optional>
#include <string>

#include "metrics/metrics_text.hpp"

namespace vemra::metrics {

class ProcessMetrics final : public MetricsSource {
 public:
  void writeMetrics(MetricsText& out) const override;
};

// The start time in seconds since the epoch, from /proc/self/stat's field 22 (clock ticks
// since boot) and /proc/stat's btime; `stat` and `systemStat` are those files' texts. Nothing
// when either is malformed.
std::optional<double> processStartTime(const std::string& stat, const std::string& systemStat);

}  // namespace vemra::metrics
