#include "web/answer_cache.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/layers.hpp"

namespace vemra {
namespace {

AnswerCache::Text text(std::size_t size, char fill = 'x') {
  return std::make_shared<const http::CodedBody>(std::string(size, fill));
}

// Generations by state version.
Generation v(std::uint64_t version) { return {version}; }

// Which of keys the cache holds now, in the order given (a lookup counts as a use).
std::string held(AnswerCache& cache, std::initializer_list<const char*> keys, Generation at) {
  std::string out;
  for (const char* key : keys)
    if (cache.find(key, at)) out += key;
  return out;
}

TEST(AnswerCache, HoldsOnlyTextsOfTheNewestVersionItSaw) {
  AnswerCache cache({.bytes = 1000, .largeBytes = 0, .entries = 10});
  cache.insert("a", text(10, 'a'), v(1));
  ASSERT_NE(cache.find("a", v(1)), nullptr);
  EXPECT_EQ(cache.find("a", v(1))->identity(), std::string(10, 'a'));
  EXPECT_EQ(cache.find("b", v(1)), nullptr);

  // A reader of an older state neither reads what is held nor holds what it made.
  cache.insert("a", text(10, 'a'), v(3));
  EXPECT_EQ(cache.find("a", v(2)), nullptr);
  cache.insert("b", text(10, 'b'), v(2));
  EXPECT_EQ(cache.find("b", v(3)), nullptr);
  EXPECT_NE(cache.find("a", v(3)), nullptr);

  // A newer version drops everything, on a lookup as on an offer.
  EXPECT_EQ(cache.find("a", v(4)), nullptr);
  EXPECT_EQ(cache.size(), 0u);
  cache.insert("c", text(10, 'c'), v(4));
  cache.insert("d", text(10, 'd'), v(5));
  EXPECT_EQ(cache.find("c", v(5)), nullptr);
  EXPECT_EQ(cache.find("d", v(5))->identity(), std::string(10, 'd'));

  // The first text held for a key stays until a newer version.
  cache.insert("d", text(10, 'z'), v(5));
  EXPECT_EQ(cache.find("d", v(5))->identity(), std::string(10, 'd'));
}

TEST(AnswerCache, DropsTheLeastRecentlyUsedToMakeRoom) {
  // Each text costs its key and one and a half times its size: 1 + 159 * 1.5 = 239.
  AnswerCache bytes({.bytes = 1000, .largeBytes = 0, .entries = 100});
  bytes.insert("huge", text(167), v(1));  // 251: more than a quarter of the budget
  EXPECT_EQ(bytes.find("huge", v(1)), nullptr);
  for (const char* key : {"1", "2", "3", "4"}) bytes.insert(key, text(159), v(1));
  EXPECT_EQ(held(bytes, {"2", "1"}, v(1)), "21");  // 3 is now the least recently used
  bytes.insert("5", text(159), v(1));              // 5 x 239 is over 1000: one goes
  EXPECT_EQ(held(bytes, {"1", "2", "3", "4", "5"}, v(1)), "1245");
  bytes.insert("6", text(159), v(1));  // after the lookups above, 1 is the oldest use
  EXPECT_EQ(held(bytes, {"1", "2", "4", "5", "6"}, v(1)), "2456");

  AnswerCache entries({.bytes = 1000, .largeBytes = 0, .entries = 2});
  for (const char* key : {"a", "b", "c"}) entries.insert(key, text(1), v(1));
  EXPECT_EQ(held(entries, {"a", "b", "c"}, v(1)), "bc");
}

TEST(AnswerCache, HoldsLargeTextsInABudgetOfTheirOwn) {
  AnswerCache cache({.bytes = 1000, .largeBytes = 4000, .entries = 100});
  for (const char* key : {"1", "2", "3", "4"}) cache.insert(key, text(159), v(1));
  // 1 + 600 * 1.5 = 901: too large for the ordinary pool, within a quarter of the large one.
  for (const char* key : {"A", "B", "C", "D", "E"}) cache.insert(key, text(600), v(1));
  EXPECT_EQ(held(cache, {"1", "2", "3", "4"}, v(1)), "1234");  // the small ones stay
  EXPECT_EQ(held(cache, {"A", "B", "C", "D", "E"}, v(1)), "BCDE");
  cache.insert("F", text(667), v(1));  // 1001: over a quarter of the large pool as well
  EXPECT_EQ(cache.find("F", v(1)), nullptr);
  EXPECT_EQ(cache.size(), 8u);
  // A newer version empties both pools.
  EXPECT_EQ(cache.find("B", v(2)), nullptr);
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace vemra
