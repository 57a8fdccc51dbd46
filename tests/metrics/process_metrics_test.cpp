// The process figures: the start time read from the kernel's text, and every figure shown for
// this very process.

#include "metrics/process_metrics.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>

#include "support/layers.hpp"

namespace vemra {
namespace {

using ::testing::HasSubstr;

TEST(ProcessStartTime, CountsTicksFromBootPastAnyCommandName) {
  // 20 fields after the command name, the last being the start time in ticks.
  const std::string after = " S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 ";
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  struct Case {
    std::string stat, systemStat;
    std::optional<double> expected;
  } cases[] = {
      {"42 (vemra-server)" + after + "500 9 9", "cpu 1 2\nbtime 1700000000\n",
       1700000000 + 500 / ticks},
      {"42 (a b) (c))" + after + "250", "btime 1000\n", 1000 + 250 / ticks},
      {"42 (vemra-server)" + after + "500", "cpu 1 2\n", std::nullopt},
      {"42 (vemra-server) S 1 1", "btime 1000\n", std::nullopt},
      {"no parenthesis", "btime 1000\n", std::nullopt},
      {"42 (x)" + after + "12x", "btime 1000\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stat);
    EXPECT_EQ(processStartTime(c.stat, c.systemStat), c.expected);
  }
}

// The value of the one sample of an unlabelled family.
double valueOf(const std::string& text, const std::string& name) {
  const std::size_t at = text.find("\n" + name + " ");
  return at == std::string::npos ? -1 : std::stod(text.substr(at + name.size() + 2));
}

TEST(ProcessMetrics, ShowsThisProcessesFiguresUnderTheStandardNames) {
  MetricsText text;
  ProcessMetrics().writeMetrics(text);
  const std::string shown = "\n" + text.take();
  const double now = static_cast<double>(std::time(nullptr));
  EXPECT_GT(valueOf(shown, "process_start_time_seconds"), now - 3600);
  EXPECT_LE(valueOf(shown, "process_start_time_seconds"), now + 1);
  EXPECT_GT(valueOf(shown, "process_resident_memory_bytes"), 1 << 20);
  EXPECT_GE(valueOf(shown, "process_cpu_seconds_total"), 0);
  EXPECT_GE(valueOf(shown, "process_open_fds"), 3) << "standard input, output and error";
  EXPECT_GE(valueOf(shown, "process_max_fds"), valueOf(shown, "process_open_fds"));
  EXPECT_THAT(shown, HasSubstr("# TYPE process_cpu_seconds_total counter\n"));
}

}  // namespace
}  // namespace vemra
