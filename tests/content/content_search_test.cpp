// Search over a small store: which articles a query finds, with the filters and the page, and
// that the index follows every accepted update.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content_query.hpp"
#include "store/memory_store.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"

namespace vemra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace vemra::testing;

Content searchable(std::string slug, std::string title, std::string summary, std::string body,
                   std::vector<std::string> badges, std::string status, std::int64_t hours) {
  Content c = article({.slug = slug,
                       .category = slug == "fondue" ? "kitchen" : "tools",
                       .status = std::move(status),
                       .badges = std::move(badges),
                       .updatedHours = hours});
  c.title = std::move(title);
  c.summary = std::move(summary);
  c.body = std::move(body);
  return c;
}

// Store order, newest first: fondue, editor, strasse, kernel.
std::shared_ptr<MemoryStore> searchStore() {
  auto store = openMemoryStore(
      {
          searchable("kernel", "Kernel notes", "Scheduling alpha", "beta of the run queue",
                     {"linux"}, "published", 1),
          searchable("editor", "The EDITOR war", "Modal editing", "Keys and buffers", {"cli"},
                     "draft", 3),
          searchable("fondue", "Crème brûlée and fondue", "Dessert", "Caramelised sugar", {"café"},
                     "published", 4),
          searchable("strasse", "Große Straße", "Streets", "Ox carts and cobbles", {"cli"},
                     "published", 2),
      },
      "");
  return *store;
}

std::vector<std::string> found(const MemoryStore& store, std::string_view query,
                               std::string_view status = "", std::string_view category = "",
                               std::vector<std::string> badges = {""}, std::int64_t limit = 20,
                               std::int64_t offset = 0) {
  const auto words = searchWords(query);
  EXPECT_TRUE(words.has_value()) << query;
  const auto page =
      vemra::testing::searched(store, *words, limit, offset, category, status, badges);
  EXPECT_TRUE(page.has_value()) << query;
  return slugsOf(*page);
}

TEST(ContentSearch, FindsEveryWordInAnyFieldWithoutRegardToCaseOrAccents) {
  const auto store = searchStore();
  struct Case {
    std::string query;
    std::vector<std::string> slugs;
  };
  const std::vector<Case> cases = {
      {"kernel", {"kernel"}},          // title
      {"scheduling", {"kernel"}},      // summary
      {"queue", {"kernel"}},           // body
      {"linux", {"kernel"}},           // badge
      {"cafe", {"fondue"}},            // badge, accent dropped
      {"CRÈME", {"fondue"}},           // upper case with an accent
      {"creme brulee", {"fondue"}},    // accents dropped from the text
      {"strasse", {"strasse"}},        // ß folds to ss
      {"STRASSE große", {"strasse"}},  //
      {"edit", {"editor"}},            // part of a word
      {"editor", {"editor"}},          // the title's EDITOR
      {"cli", {"editor", "strasse"}},  // store order
      {"cli ox", {"strasse"}},         // every word, a short one too
      {"ox", {"strasse"}},             // shorter than a trigram
      {"e", {"fondue", "editor", "strasse", "kernel"}},
      {"cli kernel", {}},                                     // no article holds both
      {"alphabeta", {}},                                      // never across two fields
      {"zzz", {}},                                            // a trigram nobody holds
      {"  \t  ", {"fondue", "editor", "strasse", "kernel"}},  // no words: no search
  };
  for (const Case& c : cases) {
    EXPECT_EQ(found(*store, c.query), c.slugs) << c.query;
  }
}

TEST(ContentSearch, CombinesWithTheFiltersAndThePage) {
  const auto store = searchStore();
  EXPECT_THAT(found(*store, "cli", "published"), ElementsAre("strasse"));
  EXPECT_THAT(found(*store, "cli", "draft", "tools"), ElementsAre("editor"));
  EXPECT_THAT(found(*store, "e", "", "kitchen"), ElementsAre("fondue"));
  EXPECT_THAT(found(*store, "e", "", "", {"cli"}), ElementsAre("editor", "strasse"));
  EXPECT_THAT(found(*store, "e", "", "", {""}, 2, 1), ElementsAre("editor", "strasse"));
  EXPECT_THAT(found(*store, "e", "", "", {""}, 2, 3), ElementsAre("kernel"));
  EXPECT_THAT(found(*store, "e", "", "", {""}, 2, 4), IsEmpty());
}

TEST(ContentSearch, FollowsEveryAcceptedUpdate) {
  const auto store = searchStore();
  Content changed = *findArticle(*store->snapshot(), "kernel");
  changed.title = "Interrupt handlers";
  changed.badges = std::vector<std::string>{"Réseau"};
  ASSERT_TRUE(store->update(changed, {}, nullptr).has_value());
  EXPECT_THAT(found(*store, "kernel"), IsEmpty());
  EXPECT_THAT(found(*store, "linux"), IsEmpty());
  EXPECT_THAT(found(*store, "interrupt"), ElementsAre("kernel"));
  EXPECT_THAT(found(*store, "reseau"), ElementsAre("kernel"));
  // What the update kept is still found.
  EXPECT_THAT(found(*store, "queue"), ElementsAre("kernel"));

  // A refused update changes nothing.
  changed.title = "   ";
  EXPECT_FALSE(store->update(changed, {}, nullptr).has_value());
  EXPECT_THAT(found(*store, "interrupt"), ElementsAre("kernel"));
}

TEST(ContentSearch, FollowsCreatedAndRetiredArticles) {
  const auto store = searchStore();
  Content fresh;
  fresh.title = "Zebra crossings";
  fresh.body = "Stripes";
  fresh.status = "published";
  ASSERT_TRUE(store->create(fresh, "tux").has_value());
  EXPECT_THAT(found(*store, "zebra"), ElementsAre("zebra-crossings"));

  ASSERT_TRUE(store->remove("kernel", "", nullptr).has_value());
  EXPECT_THAT(found(*store, "queue"), IsEmpty());
  EXPECT_THAT(found(*store, "cli"), ElementsAre("editor", "strasse"));
  // A retired slug taken again is found by its new text only.
  fresh.title = "Kernel again";
  fresh.slug = "kernel";
  ASSERT_TRUE(store->create(fresh, "tux").has_value());
  EXPECT_THAT(found(*store, "kernel"), ElementsAre("kernel"));
  EXPECT_THAT(found(*store, "scheduling"), IsEmpty());
}

TEST(ContentSearch, QueriesOverTheBoundsAreRefused) {
  const std::string tenWords = "a b c d e f g h i j";
  EXPECT_TRUE(searchWords(tenWords).has_value());
  EXPECT_TRUE(searchWords(std::string(200, 'x')).has_value());
  for (const std::string& query : {tenWords + " k", std::string(201, 'x')}) {
    const auto words = searchWords(query);
    ASSERT_FALSE(words.has_value()) << query;
    EXPECT_EQ(words.error().message, "invalid query");
    EXPECT_EQ(words.error().kind, ErrorKind::BadInput);
  }
  // A word of combining marks alone folds to nothing and is dropped.
  EXPECT_THAT(*searchWords("\xCC\x81 Kernel"), ElementsAre("kernel"));
}

}  // namespace
}  // namespace vemra
