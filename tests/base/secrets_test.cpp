#include "base/secrets.hpp"

#include <gtest/gtest.h>

#include <array>

#include "support/layers.hpp"

namespace vemra {
namespace {

TEST(ConstantTimeEqual, EqualOnlyForTheSameBytes) {
  EXPECT_TRUE(constantTimeEqual("", ""));
  EXPECT_TRUE(constantTimeEqual("s3cret", "s3cret"));
  EXPECT_FALSE(constantTimeEqual("s3cret", "S3cret"));
  EXPECT_FALSE(constantTimeEqual("s3cret", "s3creT"));
  EXPECT_FALSE(constantTimeEqual("s3cret", "s3cre"));
  EXPECT_FALSE(constantTimeEqual("s3cre", "s3cret"));
  EXPECT_FALSE(constantTimeEqual("", "x"));
  EXPECT_FALSE(constantTimeEqual(std::string("a\0b", 3), std::string("a\0c", 3)));
}

TEST(SecureRandom, FillsEveryByte) {
  // Each position keeps a prefilled sentinel with probability 1/256 per draw: after eight draws
  // with two different sentinels, a position that kept its sentinel every time was never written.
  constexpr std::size_t kSize = 1000;
  std::array<int, kSize> keptSentinel{};
  constexpr int kDraws = 8;
  for (int draw = 0; draw < kDraws; ++draw) {
    const unsigned char sentinel = draw % 2 == 0 ? 0x00 : 0xa5;
    std::array<unsigned char, kSize> bytes;
    bytes.fill(sentinel);
    ASSERT_TRUE(secureRandom(bytes));
    for (std::size_t i = 0; i < kSize; ++i) keptSentinel[i] += bytes[i] == sentinel;
  }
  for (std::size_t i = 0; i < kSize; ++i) {
    EXPECT_LT(keptSentinel[i], kDraws) << "byte " << i << " was never written";
  }
}

}  // namespace
}  // namespace vemra
