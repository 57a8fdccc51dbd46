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

TEST(AnswerCache, HoldsOnlyTextsOfTheNewestVersionItSaw) {
  AnswerCache cache(1000, 10);
  cache.insert("a", text(10, 'a'), 1);
  ASSERT_NE(cache.find("a", 1), nullptr);
  EXPECT_EQ(cache.find("a", 1)->identity(), std::string(10, 'a'));
  EXPECT_EQ(cache.find("b", 1), nullptr);

  // A reader of an older state neither reads what is held nor holds what it made.
  cache.insert("a", text(10, 'a'), 3);
  EXPECT_EQ(cache.find("a", 2), nullptr);
  cache.insert("b", text(10, 'b'), 2);
  EXPECT_EQ(cache.find("b", 3), nullptr);
  EXPECT_NE(cache.find("a", 3), nullptr);

  // A newer version drops everything, on a lookup as on an offer.
  EXPECT_EQ(cache.find("a", 4), nullptr);
  EXPECT_EQ(cache.size(), 0u);
  cache.insert("c", text(10, 'c'), 4);
  cache.insert("d", text(10, 'd'), 5);
  EXPECT_EQ(cache.find("c", 5), nullptr);
  EXPECT_EQ(cache.find("d", 5)->identity(), std::string(10, 'd'));

  // The first text held for a key stays until a newer version.
  cache.insert("d", text(10, 'z'), 5);
  EXPECT_EQ(cache.find("d", 5)->identity(), std::string(10, 'd'));
}

TEST(AnswerCache, StaysWithinItsBudgets) {
  AnswerCache bytes(1000, 100);
  // Each text costs its key and one and a half times its size.
  bytes.insert("huge", text(167), 1);  // 251: more than a quarter of the budget
  EXPECT_EQ(bytes.find("huge", 1), nullptr);
  for (const char* key : {"1", "2", "3", "4"}) bytes.insert(key, text(159), 1);
  EXPECT_EQ(bytes.size(), 4u);
  // 4 x 239 + 239 is over 1000: everything held so far makes room.
  bytes.insert("5", text(159), 1);
  EXPECT_EQ(bytes.size(), 1u);
  EXPECT_NE(bytes.find("5", 1), nullptr);
  EXPECT_EQ(bytes.find("1", 1), nullptr);

  AnswerCache entries(1000, 2);
  for (const char* key : {"a", "b", "c"}) entries.insert(key, text(1), 1);
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_NE(entries.find("c", 1), nullptr);
}

}  // namespace
}  // namespace vemra
