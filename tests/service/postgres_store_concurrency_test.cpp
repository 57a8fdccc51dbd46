// Two database stores on one database, as two instances hold them, under concurrent editors and
// readers: every accepted update is in the history once, both end on the same state, and readers
// only ever see whole articles. Runs under the thread sanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "service/postgres_content_service.hpp"
#include "service/seed.hpp"
#include "support/postgres_cluster.hpp"

namespace vemra {
namespace {

using namespace std::chrono_literals;
using PostgresStoreConcurrency = testing::FreshDatabase;

TEST_F(PostgresStoreConcurrency, EditorsAndReadersOnTwoStoresAgree) {
  std::shared_ptr<PostgresContentService> stores[2];
  for (auto& store : stores) {
    PostgresStoreOptions options;
    options.target = url;
    auto built = NewPostgresContentService(SeedContent(), "", options);
    ASSERT_TRUE(built) << built.error().message;
    store = *built;
  }
  std::vector<std::string> slugs;
  for (const Content& c : SeedContent()) {
    if (c.Author == "zadu" && slugs.size() < 3) slugs.push_back(c.Slug);
  }

  std::atomic<bool> editing{true};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (const auto& store : stores) {
    readers.emplace_back([&, store] {
      while (editing) {
        // Title and body are always saved together: a reader never sees one without the other.
        const std::vector<Content> page = store->List(20, 0, "", "", {}).value();
        for (const Content& c : page) {
          if (c.Title.starts_with("e") && c.Body != "body " + c.Title) ++torn;
        }
      }
    });
  }
  std::vector<std::set<std::string>> accepted(4);
  std::vector<std::thread> editors;
  for (int e = 0; e < 4; ++e) {
    editors.emplace_back([&, e] {
      for (int i = 0; i < 15; ++i) {
        Content c;
        c.Slug = slugs[static_cast<std::size_t>(i) % slugs.size()];
        c.Title = "e" + std::to_string(e) + "-" + std::to_string(i);
        c.Body = "body " + c.Title;
        auto saved = stores[e % 2]->UpdateAs(std::move(c), "zadu");
        EXPECT_TRUE(saved) << saved.error().message;
        if (saved) accepted[static_cast<std::size_t>(e)].insert(saved->Title);
      }
    });
  }
  for (auto& t : editors) t.join();
  editing = false;
  for (auto& t : readers) t.join();
  EXPECT_EQ(torn, 0);

  auto conn = connect();
  auto rows = conn.query("SELECT record::json->>'title' FROM revisions ORDER BY seq");
  ASSERT_TRUE(rows);
  std::multiset<std::string> history;
  for (int i = 0; i < rows->count(); ++i) history.emplace(rows->text(i, 0));
  std::size_t total = 0;
  for (const auto& titles : accepted) {
    total += titles.size();
    for (const std::string& title : titles) EXPECT_EQ(history.count(title), 1u) << title;
  }
  EXPECT_EQ(history.size(), total);
  // Both follow to the newest revision, within the follower's interval.
  const std::uint64_t newest = std::stoull(scalar(conn, "SELECT max(seq) FROM revisions"));
  for (int waited = 0; waited < 100 && (stores[0]->position() < newest ||
                                        stores[1]->position() < newest); ++waited) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(stores[0]->position(), newest);
  EXPECT_EQ(stores[1]->position(), newest);
  for (const std::string& slug : slugs) {
    EXPECT_EQ(stores[0]->Get(slug)->Title, stores[1]->Get(slug)->Title) << slug;
  }
}

}  // namespace
}  // namespace vemra
