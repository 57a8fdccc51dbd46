/*
 * Checks that changing or adding one article in a ContentState gives a new state whose items stand
 * in store order, while the state it came from keeps its own. Each row of a table names a changed
 * article and the ids expected after it. The rows share one starting state of five articles and
 * each builds its own successor from it, so no row builds on another's result.
 */
#include "content/content_state.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/time.hpp"
#include "content/content.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

// An article updated at `updated` seconds and created at `created`; the newest comes first.
Content article(std::uint64_t id, std::int64_t updated, std::int64_t created = 0) {
  Content c;
  c.id = id;
  c.slug = "article-" + std::to_string(id);
  c.updatedAt = Time::local(updated);
  c.createdAt = Time::local(created);
  return c;
}

std::vector<std::uint64_t> ids(const ContentState& state) {
  std::vector<std::uint64_t> out;
  for (const auto& item : state.items()) out.push_back(item->id);
  return out;
}

// Five articles in store order: ids 1 to 5, updated at 50, 40, 30, 20, 10.
std::shared_ptr<const ContentState> fiveArticles() {
  std::vector<ContentState::Article> items;
  for (std::uint64_t id = 1; id <= 5; ++id) {
    // 60 - 10 * id falls as the id rises, so the list is in store order before the state gets it.
    items.push_back(std::make_shared<const Content>(article(id, 60 - 10 * id)));
  }
  return std::make_shared<const ContentState>(std::make_shared<const ContentTables>(),
                                              std::move(items));
}

TEST(ContentState, ChangedAndAddedArticlesTakeTheirPlaceInStoreOrder) {
  const struct {
    const char* what;
    Content changed;
    bool added;
    std::vector<std::uint64_t> order;
  } cases[] = {
      {"the last moves first", article(5, 60), false, {5, 1, 2, 3, 4}},
      {"the first moves last", article(1, 5), false, {2, 3, 4, 5, 1}},
      {"one moves to the middle", article(1, 25), false, {2, 3, 1, 4, 5}},
      {"one keeps its place", article(3, 30), false, {1, 2, 3, 4, 5}},
      // Equal update times: the later creation first, then the greater id.
      {"a tie on update time goes by creation", article(5, 30, 1), false, {1, 2, 5, 3, 4}},
      {"a tie on both goes by id", article(1, 30), false, {2, 3, 1, 4, 5}},
      {"a new newest article", article(6, 70), true, {6, 1, 2, 3, 4, 5}},
      {"a new oldest article", article(6, 1), true, {1, 2, 3, 4, 5, 6}},
      {"a new article among equals", article(6, 30), true, {1, 2, 6, 3, 4, 5}},
  };
  const auto state = fiveArticles();
  for (const auto& c : cases) {
    // Ids 1 to 5 are in the state already and go through withArticle; id 6 is new to it.
    const auto next = c.added ? state->withNewArticle(c.changed) : state->withArticle(c.changed);
    EXPECT_EQ(ids(*next), c.order) << c.what;
    EXPECT_EQ(ids(*state), (std::vector<std::uint64_t>{1, 2, 3, 4, 5})) << c.what;
    // The ids alone would not show an old copy left behind: in the first row find("article-5")
    // must give the time 60, where the shared state has 10.
    EXPECT_EQ(next->find(c.changed.slug)->updatedAt, c.changed.updatedAt) << c.what;
  }
}

}  // namespace
}  // namespace vemra
