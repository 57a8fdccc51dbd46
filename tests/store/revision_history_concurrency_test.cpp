// The revision history read while updates run: a reader that sees an article's newest state
// always finds that state's revision listed, since a revision becomes readable before its state.
// Under the thread sanitizer this also checks that the index is changed only under its lock.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "content/content_query.hpp"
#include "store/memory_store.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

using namespace vemra::testing;

constexpr int kUpdates = 2000;
constexpr int kReaders = 2;

// The revision number an edit titled "rev N" left: the article's N-th.
int revisionOf(const Content& c) {
  return c.title.starts_with("rev ") ? std::atoi(c.title.c_str() + 4) : 0;
}

TEST(RevisionHistoryConcurrency, AnArticleIsNeverReadBeforeItsRevisionIsListed) {
  // Without a file every update publishes at once, so readers meet many publications.
  auto store =
      openMemoryStore({article({.slug = "watched"}), article({.slug = "other"})}, "").value();
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::atomic<int> unlisted{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        const int seen = revisionOf(findArticle(*store->snapshot(), "watched").value());
        const auto newest = store->revisions("watched", 1, 0).value();
        const std::uint64_t listed = newest.empty() ? 0 : newest.front().number;
        if (listed < static_cast<std::uint64_t>(seen)) ++unlisted;
        ++reads;
      }
    });
  }
  for (int i = 1; i <= kUpdates; ++i) {
    Content c = article({.slug = "watched"});
    c.title = "rev " + std::to_string(i);
    ASSERT_TRUE(store->update(c, {}, nullptr));
  }
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(unlisted.load(), 0) << "reads of a state whose revision was not listed yet";
  EXPECT_GT(reads.load(), kUpdates / 10) << "the readers hardly ran beside the updates";
}

}  // namespace
}  // namespace vemra
