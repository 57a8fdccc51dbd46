/*
 * Writes the strings fixed at construction as labels of a single gauge sample, the same at every
 * call.
 */
#include "metrics/build_info.hpp"

namespace vemra::metrics {

void BuildInfo::writeMetrics(MetricsText& out) const {
  out.family("vemra_build_info", "gauge", "What is running: version, build date and compiler.");
  out.sample("vemra_build_info",
             {{"version", version_}, {"build_date", buildDate_}, {"compiler", compiler_}},
             std::uint64_t{1});
}

}  // namespace vemra::metrics
