#pragma once
// The highest number each slug base has been given ("base-n", see numberedSlug), so that a new
// article's slug is numbered in a step or two however often its title was used. Immutable and
// shared between states: counting a slug copies only the shard its base falls in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/content.hpp"

namespace vemra::content {

class SlugNumbers {
 public:
  // The numbers of every article's slug.
  static SlugNumbers of(const std::vector<std::shared_ptr<const Content>>& items);

  // The highest number `base` was given; 0 when none.
  std::uint64_t last(std::string_view base) const;
  // These numbers with `slug` counted (the same when it ends in no number).
  SlugNumbers with(std::string_view slug) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Shard = std::unordered_map<std::string, std::uint64_t, Hash, std::equal_to<>>;
  static constexpr std::size_t kShards = 64;

  static std::size_t shardOf(std::string_view base) { return Hash{}(base) % kShards; }

  // Null: a shard that holds no base.
  std::array<std::shared_ptr<const Shard>, kShards> shards_{};
};

}  // namespace vemra::content
