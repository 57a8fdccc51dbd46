/*
 * Checks that constantTimeEqual compares whole strings, including length and embedded nuls, and
 * that secureRandom fills a buffer with fresh bytes.
 */
#include "platform/secrets.hpp"

#include <gtest/gtest.h>

#include <array>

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
  // These differ only after the nul, so a comparison that stopped there, as strcmp does, would
  // wrongly call them equal.
  EXPECT_FALSE(constantTimeEqual(std::string("a\0b", 3), std::string("a\0c", 3)));
}


TEST(SecureRandom, FillsEveryByte) {
  // Two draws of 64 bytes are equal, or all zero, with negligible probability.
  std::array<unsigned char, 64> a{}, b{};
  ASSERT_TRUE(secureRandom(a));
  ASSERT_TRUE(secureRandom(b));
  EXPECT_NE(a, b);
  EXPECT_NE(a, (std::array<unsigned char, 64>{}));
}

}  // namespace
}  // namespace vemra
