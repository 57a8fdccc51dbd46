#pragma once
// The curated half of the seed catalogue: 70 hand-written articles in catalogue order, each with
// the ages in days of its creation and its last update. A constant table, initialised before any
// code runs and never written; safe to read from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vemra::content {

struct SeedArticle {
  std::string_view slug;
  std::string_view title;
  std::string_view summary;
  std::string_view body;
  std::string_view status;
  std::string_view category;
  // In the table's order (the store normalises them); a row with two badges leaves the third
  // empty.
  std::array<std::string_view, 3> badges;
  std::int64_t createdDaysAgo;
  std::int64_t updatedDaysAgo;
};

inline constexpr std::size_t kCuratedCount = 70;

// The table `seedContent`, in catalogue order.
const std::array<SeedArticle, kCuratedCount>& seedContent();

}  // namespace vemra::content
