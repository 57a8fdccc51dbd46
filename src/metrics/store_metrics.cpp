/*
 * Keeps what the store reports in atomics and turns it into text at each scrape. Reporting threads
 * and a scrape take no lock, so the figures of one scrape may come from slightly different
 * moments. The kind, the database state and the holdings each have a mark for "not reported yet"
 * that keeps their families out of the text.
 */
#include "metrics/store_metrics.hpp"

namespace vemra::metrics {

void StoreMetrics::recordWrite(bool ok, std::chrono::nanoseconds duration) {
  // Failed writes are timed too, so the histogram's count is also the total number of writes.
  writes_.record(0, duration);
  if (!ok) failures_.fetch_add(1, std::memory_order_relaxed);
}

void StoreMetrics::setHoldings(std::size_t articles, std::size_t revisions) {
  articles_.store(articles, std::memory_order_relaxed);
  revisions_.store(revisions, std::memory_order_relaxed);
  // Stored last, with release: a reader that sees true through its acquire load also sees the
  // figures above, not their initial zeros.
  holdingsKnown_.store(true, std::memory_order_release);
}

void StoreMetrics::writeMetrics(MetricsText& out) const {
  if (const char* kind = kind_.load(std::memory_order_acquire)) {
    out.family("vemra_store_info", "gauge", "The kind of store that serves the articles.");
    out.sample("vemra_store_info", {{"kind", kind}}, std::uint64_t{1});
  }
  // The initial -1 means nothing was reported, which differs from a database that is down (0).
  if (const int up = databaseUp_.load(std::memory_order_relaxed); up >= 0) {
    out.family("vemra_database_up", "gauge",
               "Whether the store's database answers (1) or not (0).");
    out.sample("vemra_database_up", {}, static_cast<std::uint64_t>(up));
  }
  out.family("vemra_content_file_writes_total", "counter",
             "Rewrites of the content file, failed ones included.");
  out.sample("vemra_content_file_writes_total", {}, writes_.count(0));
  out.family("vemra_content_file_write_failures_total", "counter",
             "Rewrites of the content file that failed.");
  out.sample("vemra_content_file_write_failures_total", {},
             failures_.load(std::memory_order_relaxed));
  out.family("vemra_content_file_write_seconds", "histogram",
             "Time taken by each rewrite of the content file.");
  // Reads the buckets again, so a write recorded since the total above can make _count the larger
  // of the two.
  writes_.write(out, "vemra_content_file_write_seconds", 0, {});
  // This return ends the whole output, so a family that does not depend on the holdings belongs
  // above it.
  if (!holdingsKnown_.load(std::memory_order_acquire)) return;
  out.family("vemra_content_articles", "gauge", "Articles in the store.");
  out.sample("vemra_content_articles", {}, articles_.load(std::memory_order_relaxed));
  out.family("vemra_content_revisions", "gauge", "Entries of the revision history.");
  out.sample("vemra_content_revisions", {}, revisions_.load(std::memory_order_relaxed));
}

}  // namespace vemra::metrics
