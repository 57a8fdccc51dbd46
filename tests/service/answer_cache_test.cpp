#include "service/answer_cache.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vemra {
namespace {

AnswerCache::Text text(std::size_t size, char fill = 'x') {
  return std::make_shared<const http::CodedBody>(std::string(size, fill));
}

TEST(AnswerCache, HoldsOnlyTextsEncodedAfterTheLastChange) {
  AnswerCache cache(1000, 10);
  const auto before = cache.generation();
  cache.insert("a", text(10, 'a'), before);
  ASSERT_NE(cache.find("a"), nullptr);
  EXPECT_EQ(cache.find("a")->identity(), std::string(10, 'a'));
  EXPECT_EQ(cache.find("b"), nullptr);

  // Encoded while the state changes, from either state: never held, during the change or after.
  std::uint64_t during = 0;
  cache.clearAround([&] {
    EXPECT_EQ(cache.find("a"), nullptr);
    during = cache.generation();
    cache.insert("b", text(10, 'b'), during);
    EXPECT_EQ(cache.find("b"), nullptr);
  });
  EXPECT_EQ(cache.find("a"), nullptr);
  // Encoded from the state before the change, offered after it: never held.
  cache.insert("a", text(10, 'a'), before);
  cache.insert("b", text(10, 'b'), during);
  EXPECT_EQ(cache.find("a"), nullptr);
  EXPECT_EQ(cache.find("b"), nullptr);
  cache.insert("a", text(10, 'n'), cache.generation());
  EXPECT_EQ(cache.find("a")->identity(), std::string(10, 'n'));
  // The first text held for a key stays until the next clear.
  cache.insert("a", text(10, 'z'), cache.generation());
  EXPECT_EQ(cache.find("a")->identity(), std::string(10, 'n'));
}

TEST(AnswerCache, StaysWithinItsBudgets) {
  AnswerCache bytes(1000, 100);
  const auto g = bytes.generation();
  // Each text costs its key and one and a half times its size.
  bytes.insert("huge", text(167), g);  // 251: more than a quarter of the budget
  EXPECT_EQ(bytes.find("huge"), nullptr);
  for (const char* key : {"1", "2", "3", "4"}) bytes.insert(key, text(159), g);
  EXPECT_EQ(bytes.size(), 4u);
  // 4 x 239 + 239 is over 1000: everything held so far makes room.
  bytes.insert("5", text(159), g);
  EXPECT_EQ(bytes.size(), 1u);
  EXPECT_NE(bytes.find("5"), nullptr);
  EXPECT_EQ(bytes.find("1"), nullptr);

  AnswerCache entries(1000, 2);
  const auto h = entries.generation();
  for (const char* key : {"a", "b", "c"}) entries.insert(key, text(1), h);
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_NE(entries.find("c"), nullptr);
}

}  // namespace
}  // namespace vemra
