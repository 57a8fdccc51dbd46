#pragma once
// The Prometheus text exposition format (version 0.0.4), written into one string: families with
// their HELP and TYPE lines, samples with labels, and histograms with cumulative buckets.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vemra::metrics {

struct MetricLabel {
  std::string_view name;
  std::string_view value;
};

using MetricLabels = std::initializer_list<MetricLabel>;

class MetricsText {
 public:
  static constexpr std::string_view kContentType = "text/plain; version=0.0.4; charset=utf-8";

  // "# HELP" and "# TYPE" of a family; its samples follow. type: counter, gauge or histogram.
  void family(std::string_view name, std::string_view type, std::string_view help);
  void sample(std::string_view name, MetricLabels labels, std::uint64_t value);
  void sample(std::string_view name, MetricLabels labels, double value);
  // One histogram series: `counts` holds how many observations fell into each bucket, one more
  // than `bounds` (the last is above every bound); written cumulatively with "le", then _sum and
  // _count.
  void histogram(std::string_view name, MetricLabels labels, std::span<const double> bounds,
                 std::span<const std::uint64_t> counts, double sum);

  // The text written so far; the writer is empty afterwards.
  std::string take() { return std::move(out_); }

 private:
  void series(std::string_view name, std::string_view suffix, MetricLabels labels,
              const MetricLabel* extra = nullptr);

  std::string out_;
};

// Anything that has metrics to show: it writes its families into the text.
class MetricsSource {
 public:
  virtual ~MetricsSource() = default;
  virtual void writeMetrics(MetricsText& out) const = 0;
};

}  // namespace vemra::metrics
