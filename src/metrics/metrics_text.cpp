/*
 * Builds the exposition text by appending to one string, so the output keeps the order of the
 * calls. A sample or histogram line starts in series(), which writes the name, the labels and the
 * blank before the value; the caller then adds the number and the line feed. Label values and help
 * texts are escaped on the way, while names and types go in as given.
 */
#include "metrics/metrics_text.hpp"

#include <charconv>
#include <cmath>

namespace vemra::metrics {

namespace {

void appendNumber(std::string& out, std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void appendNumber(std::string& out, double value) {
  // to_chars would write "inf" and "nan", but the format spells them +Inf, -Inf and NaN.
  if (std::isinf(value)) {
    out += value > 0 ? "+Inf" : "-Inf";
    return;
  }
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  char digits[64];
  // Fixed notation without a precision gives the shortest digits that read back as the same value:
  // 0.00025 stays 0.00025 and does not become 2.5e-04.
  const auto end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed).ptr;
  out.append(digits, end);
}

// Label values escape backslash, double quote and line feed; HELP text escapes backslash and
// line feed.
void appendEscaped(std::string& out, std::string_view text, bool quotes) {
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' && quotes) {
      out += "\\\"";
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

void MetricsText::family(std::string_view name, std::string_view type, std::string_view help) {
  out_ += "# HELP ";
  out_ += name;
  out_.push_back(' ');
  appendEscaped(out_, help, false);
  out_ += "\n# TYPE ";
  out_ += name;
  out_.push_back(' ');
  out_ += type;
  out_.push_back('\n');
}

void MetricsText::series(std::string_view name, std::string_view suffix, MetricLabels labels,
                         const MetricLabel* extra) {
  out_ += name;
  out_ += suffix;
  if (labels.size() == 0 && extra == nullptr) {
    out_.push_back(' ');
    return;
  }
  // The first label opens the brace and later ones get a comma, as in {a="1",b="2"}. The early
  // return above ensures at least one label, so the closing brace has its opening one.
  char separator = '{';
  auto appendLabel = [&](const MetricLabel& label) {
    out_.push_back(separator);
    separator = ',';
    out_ += label.name;
    out_ += "=\"";
    appendEscaped(out_, label.value, true);
    out_.push_back('"');
  };
  for (const MetricLabel& label : labels) appendLabel(label);
  if (extra != nullptr) appendLabel(*extra);
  out_ += "} ";
}

void MetricsText::sample(std::string_view name, MetricLabels labels, std::uint64_t value) {
  series(name, "", labels);
  appendNumber(out_, value);
  out_.push_back('\n');
}

void MetricsText::sample(std::string_view name, MetricLabels labels, double value) {
  series(name, "", labels);
  appendNumber(out_, value);
  out_.push_back('\n');
}

void MetricsText::histogram(std::string_view name, MetricLabels labels,
                            std::span<const double> bounds, std::span<const std::uint64_t> counts,
                            double sum) {
  // Each bucket line counts everything up to its bound: bounds 0.1 and 0.5 with counts 3, 2, 1
  // give 3, 5 and, for +Inf, 6.
  std::uint64_t cumulative = 0;
  std::string bound;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    cumulative += counts[i];
    bound.clear();
    if (i < bounds.size()) {
      appendNumber(bound, bounds[i]);
    } else {
      bound = "+Inf";
    }
    // The label only views the string, so it is made anew after the bound is filled in.
    const MetricLabel le{"le", bound};
    series(name, "_bucket", labels, &le);
    appendNumber(out_, cumulative);
    out_.push_back('\n');
  }
  series(name, "_sum", labels);
  appendNumber(out_, sum);
  out_.push_back('\n');
  // The same running total as the last bucket, so the two agree even if the counters move
  // meanwhile.
  series(name, "_count", labels);
  appendNumber(out_, cumulative);
  out_.push_back('\n');
}

}  // namespace vemra::metrics
