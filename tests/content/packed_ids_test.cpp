/*
 * Checks that PackedIds gives back the ids it was built from, in the same order and number.
 */
#include "content/packed_ids.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/layers.hpp"

namespace vemra {
namespace {

TEST(PackedIds, GiveBackTheIdsTheyWereMadeOf) {
  std::vector<std::uint64_t> dense;
  for (std::uint64_t id = 1; id <= 1000; ++id) dense.push_back(id);
  // Each list ascends without repeats; the rows run from no ids at all to the greatest 64-bit
  // value.
  const std::vector<std::uint64_t> cases[] = {
      {},
      {0},
      {1},
      {127, 255, 16639, 33022},  // gaps of 127, 128, 16384 and 16383: around seven-bit boundaries
      {5, UINT64_MAX},
      {0, std::uint64_t{1} << 63, UINT64_MAX},
      dense,
  };
  for (const auto& ids : cases) {
    const PackedIds packed(ids);
    EXPECT_EQ(packed.size(), ids.size());
    EXPECT_EQ(packed.unpacked(), ids) << ::testing::PrintToString(ids);
  }
}

}  // namespace
}  // namespace vemra
