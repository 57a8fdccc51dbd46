// The Prometheus text writer, the latency buckets and the lock-free counters under it.

#include "metrics/metrics_text.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "metrics/latency_histograms.hpp"
#include "metrics/sharded_counters.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

using namespace std::chrono_literals;

// Label values have quotes, backslashes and newlines escaped; the help text shows the last two.
// Without labels the braces are left out. The sample "b" has no family call before it and so gets
// no header lines.
TEST(MetricsText, WritesFamiliesAndEscapesLabelValuesAndHelp) {
  MetricsText text;
  text.family("a_total", "counter", "Help with \\ and\nline.");
  text.sample("a_total", {}, std::uint64_t{7});
  text.sample("a_total", {{"route", "/x\"y\\z\n"}, {"method", "GET"}}, std::uint64_t{1});
  text.sample("b", {}, 0.25);
  EXPECT_EQ(text.take(),
            "# HELP a_total Help with \\\\ and\\nline.\n"
            "# TYPE a_total counter\n"
            "a_total 7\n"
            "a_total{route=\"/x\\\"y\\\\z\\n\",method=\"GET\"} 1\n"
            "b 0.25\n");
}

// The counts are per bucket, one more than the bounds, the last being for values above 0.5. The
// output holds running totals: 2, then 2 + 0 = 2, then 2 + 0 + 3 = 5, which is also the _count
// line. The le label follows the caller's own.
TEST(MetricsText, HistogramBucketsAreCumulativeAndEndWithInfinity) {
  MetricsText text;
  const double bounds[] = {0.001, 0.5};
  const std::uint64_t counts[] = {2, 0, 3};
  text.histogram("d_seconds", {{"route", "/"}}, bounds, counts, 1.5);
  EXPECT_EQ(text.take(),
            "d_seconds_bucket{route=\"/\",le=\"0.001\"} 2\n"
            "d_seconds_bucket{route=\"/\",le=\"0.5\"} 2\n"
            "d_seconds_bucket{route=\"/\",le=\"+Inf\"} 5\n"
            "d_seconds_sum{route=\"/\"} 1.5\n"
            "d_seconds_count{route=\"/\"} 5\n");
}

// Upper bounds are inclusive: 100us falls in bucket 0 and one nanosecond more in bucket 1. Bucket
// 16 takes what exceeds the last bound of 10s, and a negative duration lands in bucket 0.
TEST(LatencyHistograms, ADurationOnABoundCountsInThatBucket) {
  struct Case {
    std::chrono::nanoseconds duration;
    std::size_t bucket;
  } cases[] = {{0ns, 0},  {100us, 0},      {100us + 1ns, 1}, {1ms, 3},
               {10s, 15}, {10s + 1ns, 16}, {-5ns, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(latencyBucket(c.duration), c.bucket) << c.duration.count() << " ns";
  }
}

TEST(LatencyHistograms, SeriesKeepTheirOwnCountsAndSums) {
  LatencyHistograms<2> histograms;
  histograms.record(0, 2ms);
  histograms.record(0, 3ms);
  histograms.record(1, 20s);
  EXPECT_EQ(histograms.count(0), 2u);
  EXPECT_EQ(histograms.count(1), 1u);
  MetricsText text;
  // Only series 1 is written. Its 20 s lie above the 10 s bound and so show up under +Inf alone;
  // had the two records of series 0 leaked in, the le="10" line would read 2.
  histograms.write(text, "h", 1, {});
  const std::string written = text.take();
  EXPECT_NE(written.find("h_bucket{le=\"10\"} 0\n"), std::string::npos) << written;
  EXPECT_NE(written.find("h_bucket{le=\"+Inf\"} 1\nh_sum 20\nh_count 1\n"), std::string::npos)
      << written;
}

TEST(ShardedCounters, ConcurrentAddsAreNeverLost) {
  ShardedCounters<2> counters;
  constexpr int kThreads = 24;  // more threads than shards, so some share one
  constexpr int kAdds = 20'000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kAdds; ++i) counters.add(1, 3);
    });
  }
  // The sums are exact only once every adder has finished, so all threads are joined before
  // reading.
  for (auto& thread : threads) thread.join();
  // Counter 0 was never added to, so a nonzero sum would mean that adds spill into a neighbouring
  // counter.
  EXPECT_EQ(counters.sum(0), 0u);
  EXPECT_EQ(counters.sum(1), std::uint64_t{3} * kThreads * kAdds);
}

}  // namespace
}  // namespace vemra
