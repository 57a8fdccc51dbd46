#pragma once
// The searchable text of each article by id, in shards by id, so that changing one article's
// text copies one shard (and the table of shards) instead of every text's entry. Immutable once
// built and shared between the indexes of successive states. Safe on any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vemra::content {

class FoldedTexts {
 public:
  using Text = std::shared_ptr<const std::string>;

  // The texts given, each under its id (ids distinct).
  static FoldedTexts of(std::vector<std::pair<std::uint64_t, Text>> texts);

  // The text of `id`, or null.
  const std::string* find(std::uint64_t id) const;
  // Every id held, ascending.
  std::vector<std::uint64_t> ids() const;

  // These texts with `text` for `id` (null: none).
  FoldedTexts with(std::uint64_t id, Text text) const;

 private:
  using Shard = std::unordered_map<std::uint64_t, Text>;
  static constexpr std::size_t kShards = 256;

  // Null: a shard that holds no text.
  std::array<std::shared_ptr<const Shard>, kShards> shards_{};
};

}  // namespace vemra::content
