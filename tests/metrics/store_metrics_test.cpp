// What the content store reports: content-file writes and failures, and its holdings once known.

#include "metrics/store_metrics.hpp"

#include <gtest/gtest.h>

#include "support/layers.hpp"

namespace vemra {
namespace {

using namespace std::chrono_literals;

std::string written(const StoreMetrics& metrics) {
  MetricsText text;
  metrics.writeMetrics(text);
  return text.take();
}

// Matches a whole line: with the newline in the needle, "_total 3" is not found in "_total 30".
// The line must have another one before it, as the very first line of the text has no newline in
// front.
bool has(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

// A failed write counts as a write too and is timed like the others. The 0.005 bucket holds the 2
// ms and 3 ms writes, and the sum is 0.002 + 0.040 + 0.003 = 0.045 seconds.
TEST(StoreMetrics, CountsWritesAndFailuresAndTimesEveryWrite) {
  StoreMetrics metrics;
  metrics.recordWrite(true, 2ms);
  metrics.recordWrite(false, 40ms);
  metrics.recordWrite(true, 3ms);
  const std::string text = written(metrics);
  EXPECT_TRUE(has(text, "vemra_content_file_writes_total 3")) << text;
  EXPECT_TRUE(has(text, "vemra_content_file_write_failures_total 1")) << text;
  EXPECT_TRUE(has(text, "vemra_content_file_write_seconds_bucket{le=\"0.005\"} 2")) << text;
  EXPECT_TRUE(has(text, "vemra_content_file_write_seconds_sum 0.045")) << text;
  EXPECT_TRUE(has(text, "vemra_content_file_write_seconds_count 3")) << text;
}

TEST(StoreMetrics, HoldingsAppearOnceTheStoreHasReportedThem) {
  StoreMetrics metrics;
  // Until holdings are set the name is missing altogether, so a reader cannot mistake "not known
  // yet" for an empty store.
  EXPECT_EQ(written(metrics).find("vemra_content_articles"), std::string::npos);
  metrics.setHoldings(560, 0);
  // The second call replaces the first: 560 articles, not 1120.
  metrics.setHoldings(560, 2);
  const std::string text = written(metrics);
  EXPECT_TRUE(has(text, "vemra_content_articles 560")) << text;
  EXPECT_TRUE(has(text, "vemra_content_revisions 2")) << text;
}

// The kind is carried in a label with a constant value of 1. The database state has three forms:
// no line before any report, then 1 or 0, so a database that is down differs from one never
// reported on.
TEST(StoreMetrics, NamesTheStoreKindAndTheDatabaseStateOnceReported) {
  StoreMetrics metrics;
  EXPECT_EQ(written(metrics).find("vemra_store_info"), std::string::npos);
  EXPECT_EQ(written(metrics).find("vemra_database_up"), std::string::npos);
  metrics.setKind("postgres");
  metrics.setDatabaseUp(true);
  EXPECT_TRUE(has(written(metrics), "vemra_store_info{kind=\"postgres\"} 1")) << written(metrics);
  EXPECT_TRUE(has(written(metrics), "vemra_database_up 1")) << written(metrics);
  metrics.setDatabaseUp(false);
  EXPECT_TRUE(has(written(metrics), "vemra_database_up 0")) << written(metrics);
}

}  // namespace
}  // namespace vemra
