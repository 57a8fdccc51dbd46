/*
 * Checks the one-time copy of a content store into PostgreSQL. A sample state and history go in
 * through fillOnce, are read back through loadState and direct queries, and must match what was
 * put in. fillOnce gives two answers: whether it succeeded, and whether this call was the one that
 * filled. The later tests rely on that difference, first with a second fill in sequence and then
 * with several starters racing on connections of their own.
 */
#include "pg/postgres_fill.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "content/content_json.hpp"
#include "content/seed.hpp"
#include "json/json_writer.hpp"
#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"

namespace vemra {
namespace {

// Reduces an article to one comparable string by way of the stored JSON, so a field lost or
// altered there makes the comparison fail. The id stands in front so that articles with equal
// bodies still differ.
std::string storedForm(const Content& c) {
  std::string out;
  json::Writer w(out);
  writeStoredContent(w, c);
  return std::to_string(c.id) + " " + out;
}

// The seed catalogue with ids, plus articles that are hard to carry: a fixed offset with a
// fraction, markup and escapes, a slug that can never be asked for, and an empty badge list.
pg::StoreState sampleState() {
  pg::StoreState state;
  std::uint64_t id = 0;
  for (Content c : seedCatalogue()) {
    // Ids start at 1 and follow the catalogue order; the odd article below takes the next one.
    c.id = ++id;
    state.articles.push_back(std::move(c));
  }
  // A copy, not a reference: the push_back further down may move the vector's storage. Starting
  // from a real article keeps the fields not set here ordinary.
  Content odd = state.articles.front();
  odd.id = ++id;
  odd.slug = "Not A Slug";
  odd.title = "a <b> & \"c\" \\ \u2028 \x01 é";
  odd.badges = std::vector<std::string>{};
  // The fraction is in nanoseconds and the offset in seconds: .12 s at +05:30. The next line has a
  // fraction of 5 ns at -01:00, which a column with microsecond precision would lose.
  odd.createdAt = Time::withOffset(1700000000, 120000000, 19800);
  odd.publishedAt = Time::withOffset(1700000001, 5, -3600);
  state.articles.push_back(odd);
  state.categories = {{1, "devops", "DevOps"}, {2, "bash", "Bash & Shell"}, {3, "go", "Go"}};
  state.badges = {"api", "bash", "zsh"};
  return state;
}

std::vector<ContentRevision> sampleHistory() {
  return {{3, "updated", Time::withOffset(1700000000, 250000000, 7200),
           "{\"id\":3,\"x\":\"\\u003c\"}", "alice"},
          {1, "updated", Time::local(1700000100), "{\"id\":1}", ""}};
}

using PostgresFill = testing::MigratedDatabase;

TEST_F(PostgresFill, LoadsBackExactlyWhatWasFilled) {
  const pg::StoreState state = sampleState();
  const std::vector<ContentRevision> history = sampleHistory();
  pg::Connection conn = connect();
  auto filled = pg::fillOnce(conn, state, history);
  ASSERT_TRUE(filled) << filled.error().message;
  EXPECT_TRUE(*filled);

  auto loaded = pg::loadState(conn);
  ASSERT_TRUE(loaded) << loaded.error().message;
  // Asserted before the loop, which indexes both lists by the same position.
  ASSERT_EQ(loaded->state.articles.size(), state.articles.size());
  for (std::size_t i = 0; i < state.articles.size(); ++i) {
    EXPECT_EQ(storedForm(loaded->state.articles[i]), storedForm(state.articles[i]));
  }
  ASSERT_EQ(loaded->state.categories.size(), 3u);
  EXPECT_EQ(loaded->state.categories[1].id, 2u);
  EXPECT_EQ(loaded->state.categories[1].slug, "bash");
  EXPECT_EQ(loaded->state.categories[1].name, "Bash & Shell");
  EXPECT_EQ(loaded->state.badges, state.badges);

  // The history is kept as the content file holds it, in order, and the state continues after it.
  auto rows = conn.query(
      "SELECT seq, content_id, operation, created_at, snapshot, slug IS NULL, actor"
      " FROM revisions ORDER BY seq");
  ASSERT_TRUE(rows) << rows.error().message;
  ASSERT_EQ(rows->count(), 2);
  EXPECT_EQ(rows->text(0, 1), "3");
  // 1700000000 is 22:13:20 UTC on 14 November; the offset of 7200 seconds carries it past
  // midnight, and 250000000 ns prints as .25.
  EXPECT_EQ(rows->text(0, 3), "2023-11-15T00:13:20.25+02:00");
  EXPECT_EQ(rows->text(0, 4), history[0].snapshot);
  EXPECT_EQ(rows->text(0, 6), "alice");
  EXPECT_EQ(rows->text(1, 1), "1");
  EXPECT_EQ(rows->text(1, 6), "");
  // Two history entries were numbered 1 and 2, so the loaded state stands at revision 2.
  EXPECT_EQ(loaded->sequence, 2u);
  // The one null is the article whose slug is "Not A Slug".
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM articles WHERE slug IS NULL"), "1");
}

TEST_F(PostgresFill, FillsOnlyADatabaseWithoutArticles) {
  pg::Connection conn = connect();
  ASSERT_TRUE(pg::fillOnce(conn, sampleState(), sampleHistory()));
  pg::StoreState other = sampleState();
  // Cut down to one article so that the outcomes differ: replacing would leave 1 article and
  // adding would give 562, while a refused fill leaves 561.
  other.articles.resize(1);
  auto again = pg::fillOnce(conn, other, sampleHistory());
  ASSERT_TRUE(again) << again.error().message;
  // Finding the database already filled is a success with the value false, not an error.
  EXPECT_FALSE(*again);
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM articles"), "561");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM revisions"), "2");
}

TEST_F(PostgresFill, StartersAtOnceFillOnce) {
  constexpr int kStarters = 4;
  const pg::StoreState state = sampleState();
  const std::vector<ContentRevision> history = sampleHistory();
  // One slot per thread: -1 for a failed open or fill, 1 for having filled, 0 for having found it
  // done. Elements of a vector of int can be written from different threads at once, which the
  // packed bits of a vector<bool> do not allow.
  std::vector<int> filled(kStarters, -1);
  std::vector<std::thread> starters;
  for (int i = 0; i < kStarters; ++i) {
    starters.emplace_back([&, i] {
      // Each starter opens its own connection, since one connection cannot serve several threads
      // at the same time.
      auto conn = pg::Connection::open(url);
      if (!conn) return;
      auto f = pg::fillOnce(*conn, state, history);
      if (f) filled[i] = *f ? 1 : 0;
    });
  }
  for (auto& t : starters) t.join();
  EXPECT_EQ(std::count(filled.begin(), filled.end(), 1), 1);
  // Together with the single 1 above, this leaves no slot at -1: the losers of the race must end
  // in a clean false, not in an error.
  EXPECT_EQ(std::count(filled.begin(), filled.end(), 0), kStarters - 1);
  pg::Connection conn = connect();
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM articles"), "561");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM revisions"), "2");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM categories"), "3");
}

}  // namespace
}  // namespace vemra
