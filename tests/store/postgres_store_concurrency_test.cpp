// Two database stores on one database, as two instances hold them, under concurrent editors and
// readers: every accepted update is in the history once, both end on the same state, and readers
// only ever see whole articles; of two saves of one version at once, only one goes ahead. Runs
// under the thread sanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "content/content_query.hpp"
#include "content/content_tag.hpp"
#include "content/seed.hpp"
#include "store/postgres_store.hpp"
#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"
#include "support/store_reads.hpp"

namespace vemra {
namespace {

using namespace std::chrono_literals;

class PostgresStoreConcurrency : public testing::FreshDatabase {
 protected:
  // Two stores on the database, as two instances hold them.
  void openTwoStores() {
    for (auto& store : stores) {
      PostgresStoreOptions options;
      options.target = url;
      auto built = openPostgresStore(seedCatalogue(), "", options);
      ASSERT_TRUE(built) << built.error().message;
      store = *built;
    }
  }

  std::shared_ptr<PostgresStore> stores[2];
};

TEST_F(PostgresStoreConcurrency, EditorsAndReadersOnTwoStoresAgree) {
  ASSERT_NO_FATAL_FAILURE(openTwoStores());
  std::vector<std::string> slugs;
  for (const Content& c : seedCatalogue()) {
    if (c.author == "zadu" && slugs.size() < 3) slugs.push_back(c.slug);
  }

  std::atomic<bool> editing{true};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (const auto& store : stores) {
    readers.emplace_back([&, store] {
      while (editing) {
        // Title and body are always saved together: a reader never sees one without the other.
        const std::vector<Content> page = vemra::testing::listed(*store, 20, 0, "", "", {}).value();
        for (const Content& c : page) {
          if (c.title.starts_with("e") && c.body != "body " + c.title) ++torn;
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
        c.slug = slugs[static_cast<std::size_t>(i) % slugs.size()];
        c.title = "e" + std::to_string(e) + "-" + std::to_string(i);
        c.body = "body " + c.title;
        auto saved = stores[e % 2]->update(std::move(c), "zadu", nullptr);
        EXPECT_TRUE(saved) << saved.error().message;
        if (saved) accepted[static_cast<std::size_t>(e)].insert(saved->title);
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
  for (int waited = 0;
       waited < 100 && (stores[0]->position() < newest || stores[1]->position() < newest);
       ++waited) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(stores[0]->position(), newest);
  EXPECT_EQ(stores[1]->position(), newest);
  for (const std::string& slug : slugs) {
    EXPECT_EQ(findArticle(*stores[0]->snapshot(), slug)->title,
              findArticle(*stores[1]->snapshot(), slug)->title)
        << slug;
  }
}

// Two editors who opened the same version save it through two instances at once: the second
// must find the first's change, not the row both read before either wrote.
TEST_F(PostgresStoreConcurrency, TwoSavesOfOneVersionOnTwoStoresGiveOneSaveAndOneContentChanged) {
  ASSERT_NO_FATAL_FAILURE(openTwoStores());
  const Content opened = findArticle(*stores[0]->snapshot(), seedCatalogue().front().slug).value();
  const std::string tag = articleTag(opened);
  // A third session holds the article's row, so that both saves are under way before either can
  // write; each then waits wherever it first needs the row.
  auto holder = connect();
  ASSERT_TRUE(holder.execute("BEGIN"));
  ASSERT_TRUE(holder.query("SELECT 1 FROM articles WHERE slug = $1 FOR UPDATE", {opened.slug}));
  std::vector<Result<Content>> saved(2, fail("not run"));
  std::vector<std::thread> editors;
  for (std::size_t i = 0; i < 2; ++i) {
    editors.emplace_back([&, i] {
      Content c = opened;
      c.title = "save " + std::to_string(i);
      saved[i] = stores[i]->update(c, opened.author,
                                   [&tag](std::string_view current) { return current == tag; });
    });
  }
  // Watched from a session of its own: inside the holder's transaction the activity view would
  // stay the snapshot its first read took.
  auto observer = connect();
  std::string waiting;
  for (int tries = 0; waiting != "2" && tries < 500; ++tries) {
    std::this_thread::sleep_for(10ms);
    waiting = scalar(observer,
                     "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                     " AND wait_event_type = 'Lock'");
  }
  EXPECT_EQ(waiting, "2") << "sessions waiting for a lock";
  ASSERT_TRUE(holder.execute("COMMIT"));
  for (auto& t : editors) t.join();

  const int accepted = (saved[0] ? 1 : 0) + (saved[1] ? 1 : 0);
  EXPECT_EQ(accepted, 1);
  for (const auto& result : saved) {
    if (!result) {
      EXPECT_EQ(result.error().kind, ErrorKind::Changed);
      EXPECT_EQ(result.error().message, "content changed");
    }
  }
}

}  // namespace
}  // namespace vemra
