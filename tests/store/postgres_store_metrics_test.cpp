// What the database store reports of its holdings: the articles and revisions at start, and after
// every change it applies, its own and those another instance made.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "content/seed.hpp"
#include "metrics/store_metrics.hpp"
#include "store/postgres_store.hpp"
#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"

namespace vemra {
namespace {

using namespace std::chrono_literals;
using PostgresStoreMetrics = testing::FreshDatabase;

// Checks that two database stores on one database each report the same article and revision
// counts, whichever of them made a change. The two gauges are cut out of the metrics text into one
// comparable string, which must equal the string built from the expected numbers. A store's own
// change is compared at once, while a change made through the other store is polled for, since it
// arrives later.
std::string holdings(const StoreMetrics& metrics) {
  MetricsText text;
  metrics.writeMetrics(text);
  const std::string all = text.take();
  std::string out;
  // The newline ties the match to the start of a line and the space ends the name, so neither a
  // comment line nor a longer metric name matches.
  for (const char* name : {"\nvemra_content_articles ", "\nvemra_content_revisions "}) {
    const auto at = all.find(name);
    if (at == std::string::npos) return "unreported";
    // With the newline at 10 and the next one at 40, this takes the 29 characters from 11 to 39,
    // name and value.
    out += all.substr(at + 1, all.find('\n', at + 1) - at - 1) + ";";
  }
  return out;
}

std::string expected(std::size_t articles, std::size_t revisions) {
  return "vemra_content_articles " + std::to_string(articles) + ";vemra_content_revisions " +
         std::to_string(revisions) + ";";
}

// Polls `metrics` until it shows `want` or a second has passed; what it showed last.
std::string reached(const StoreMetrics& metrics, const std::string& want) {
  const auto deadline = std::chrono::steady_clock::now() + 1s;
  std::string seen = holdings(metrics);
  while (seen != want && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
    seen = holdings(metrics);
  }
  return seen;
}

TEST_F(PostgresStoreMetrics, BothInstancesCountCreationsAndRetirementsWhoeverMadeThem) {
  StoreMetrics metrics[2];
  std::shared_ptr<PostgresStore> stores[2];
  for (int i = 0; i < 2; ++i) {
    PostgresStoreOptions options;
    options.target = url;
    options.metrics = &metrics[i];
    auto built = openPostgresStore(seedCatalogue(), "", options);
    ASSERT_TRUE(built) << built.error().message;
    stores[i] = *built;
  }
  const std::size_t seeded = seedCatalogue().size();
  for (const StoreMetrics& m : metrics) EXPECT_EQ(holdings(m), expected(seeded, 0));

  Content fresh;
  fresh.title = "Counted";
  fresh.body = "B";
  ASSERT_TRUE(stores[0]->create(std::move(fresh), "zadu"));
  EXPECT_EQ(holdings(metrics[0]), expected(seeded + 1, 1));
  EXPECT_EQ(reached(metrics[1], expected(seeded + 1, 1)), expected(seeded + 1, 1));

  // A retirement lowers the article count but adds a revision: from seeded + 1 and 1 to seeded and
  // 2.
  ASSERT_TRUE(stores[1]->remove("counted", "zadu", nullptr));
  EXPECT_EQ(holdings(metrics[1]), expected(seeded, 2));
  EXPECT_EQ(reached(metrics[0], expected(seeded, 2)), expected(seeded, 2));
}

}  // namespace
}  // namespace vemra
