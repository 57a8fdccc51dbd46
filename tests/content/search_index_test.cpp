#include "content/search_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

using Ids = SearchIndex::Ids;

Content entry(std::uint64_t id, std::string title, std::string body,
              std::vector<std::string> badges = {}) {
  Content c;
  c.id = id;
  c.title = std::move(title);
  c.summary = "";
  c.body = std::move(body);
  c.badges = std::move(badges);
  return c;
}

std::shared_ptr<const SearchIndex> indexOf(const std::vector<Content>& items) {
  std::vector<std::shared_ptr<const Content>> shared;
  for (const Content& c : items) shared.push_back(std::make_shared<const Content>(c));
  return SearchIndex::of(shared);
}

// The words as a query gives them: folded for search.
Ids matching(const SearchIndex& index, std::vector<std::string> words) {
  for (std::string& w : words) w = text::searchFold(w);
  return index.matching(words);
}

TEST(SearchIndex, FindsTheArticlesHoldingEveryWord) {
  const auto index = indexOf({
      entry(1, "Go routines", "Channels and select"),
      entry(2, "Shell tips", "Pipes in the shell", {"cli"}),
      entry(3, "Crème brûlée", "Dessert, not code"),
      entry(4, "Go and the shell", "Exec from Go"),
  });
  const struct {
    std::vector<std::string> words;
    Ids ids;
  } cases[] = {
      {{"shell"}, {2, 4}},
      {{"SHELL", "go"}, {4}},      // folded, every word
      {{"routine"}, {1}},          // a part of a word
      {{"cli"}, {2}},              // badges are searched
      {{"creme", "brulee"}, {3}},  // marks folded away
      {{"CRÈME"}, {3}},
      {{"go"}, {1, 4}},  // shorter than a trigram: every text is read
      {{"go", "ex"}, {4}},
      {{"missing"}, {}},
      {{"shell", "missing"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matching(*index, c.words), c.ids) << ::testing::PrintToString(c.words);
  }
}

TEST(SearchIndex, FollowsChangesAndRemovalsWithoutTouchingTheOriginal) {
  const auto first = indexOf({entry(1, "Go routines", "Channels"), entry(2, "Shell", "Pipes")});
  const auto changed = first->with(entry(1, "Rust ownership", "Borrowing"));
  EXPECT_EQ(matching(*changed, {"routines"}), Ids{});
  EXPECT_EQ(matching(*changed, {"borrowing"}), Ids{1});
  EXPECT_EQ(matching(*first, {"routines"}), Ids{1});  // the old index is as it was

  const auto added = changed->with(entry(7, "Shell again", "More pipes"));
  EXPECT_EQ(matching(*added, {"pipes"}), (Ids{2, 7}));

  const auto removed = added->without(2);
  EXPECT_EQ(matching(*removed, {"pipes"}), Ids{7});
  EXPECT_EQ(matching(*removed, {"pi"}), Ids{7});  // a short word reads the texts left
  EXPECT_EQ(matching(*added, {"pipes"}), (Ids{2, 7}));
}

// Built change by change or at once, an index answers alike: every two- and three-letter word
// over an alphabet whose letters fall far apart in a trigram's bits, after random saves and
// removals of a dozen ids.
TEST(SearchIndex, ChangedStepByStepItAnswersAsOneBuiltAtOnce) {
  const std::string alphabet = "a0z~q.";
  std::mt19937 random(7);
  const auto randomText = [&] {
    std::string text;
    for (int i = 0, n = 5 + static_cast<int>(random() % 40); i < n; ++i) {
      text.push_back(alphabet[random() % alphabet.size()]);
      if (random() % 6 == 0) text.push_back(' ');
    }
    return text;
  };
  std::vector<Content> items;
  auto index = indexOf(items);
  for (int step = 0; step < 300; ++step) {
    const std::uint64_t id = 1 + random() % 12 * 128;  // 1 and 257, 129 and 385, ... share a shard
    const auto held =
        std::find_if(items.begin(), items.end(), [id](const Content& c) { return c.id == id; });
    if (held != items.end() && random() % 4 == 0) {
      items.erase(held);
      index = index->without(id);
    } else {
      Content c = entry(id, randomText(), randomText());
      index = index->with(c);
      if (held != items.end()) {
        *held = std::move(c);
      } else {
        items.push_back(std::move(c));
      }
    }
    if (step % 50 != 49) continue;
    const auto fresh = indexOf(items);
    for (const char a : alphabet) {
      for (const char b : alphabet) {
        // Shorter than a trigram: every text is read.
        const std::vector<std::string> pair = {std::string{a, b}};
        ASSERT_EQ(matching(*index, pair), matching(*fresh, pair)) << step << " " << pair[0];
        for (const char c : alphabet) {
          const std::vector<std::string> word = {std::string{a, b, c}};
          ASSERT_EQ(matching(*index, word), matching(*fresh, word)) << step << " " << word[0];
        }
      }
    }
  }
}

}  // namespace
}  // namespace vemra
