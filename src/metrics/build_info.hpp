#pragma once
// vemra_build_info: one series, always 1, whose labels say what is running, so that a dashboard
// can show versions and an alert can compare instances.

#include <string>

#include "metrics/metrics_text.hpp"

namespace vemra::metrics {

class BuildInfo final : public MetricsSource {
 public:
  BuildInfo(std::string version, std::string buildDate, std::string compiler)
      : version_(std::move(version)),
        buildDate_(std::move(buildDate)),
        compiler_(std::move(compiler)) {}

  void writeMetrics(MetricsText& out) const override;

 private:
  std::string version_;
  std::string buildDate_;
  std::string compiler_;
};

}  // namespace vemra::metrics
