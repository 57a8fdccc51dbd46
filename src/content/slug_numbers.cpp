/*
 * Tracks the highest number per slug base in hash-selected shards. A full article list is folded
 * into them once, and later slugs are counted by deriving a new value that shares the untouched
 * shards with the old one.
 */
#include "content/slug_numbers.hpp"

#include <algorithm>

#include "content/content_slug.hpp"

namespace vemra::content {

SlugNumbers SlugNumbers::of(const std::vector<std::shared_ptr<const Content>>& items) {
  std::array<Shard, kShards> shards;
  for (const auto& item : items) {
    const auto numbered = numberedSlug(item->slug);
    if (!numbered) continue;
    std::uint64_t& last = shards[shardOf(numbered->base)][std::string(numbered->base)];
    last = std::max(last, numbered->number);
  }
  SlugNumbers numbers;
  for (std::size_t i = 0; i < kShards; ++i) {
    if (!shards[i].empty())
      numbers.shards_[i] = std::make_shared<const Shard>(std::move(shards[i]));
  }
  return numbers;
}

std::uint64_t SlugNumbers::last(std::string_view base) const {
  const auto& shard = shards_[shardOf(base)];
  if (!shard) return 0;
  const auto found = shard->find(base);
  return found == shard->end() ? 0 : found->second;
}

SlugNumbers SlugNumbers::with(std::string_view slug) const {
  const auto numbered = numberedSlug(slug);
  // A number no higher than the recorded one changes nothing, so the result shares every shard:
  // with 7 recorded, counting 5 keeps 7.
  if (!numbered || numbered->number <= last(numbered->base)) return *this;
  SlugNumbers next = *this;
  auto& shard = next.shards_[shardOf(numbered->base)];
  auto copy = shard ? std::make_shared<Shard>(*shard) : std::make_shared<Shard>();
  (*copy)[std::string(numbered->base)] = numbered->number;
  shard = std::move(copy);
  return next;
}

}  // namespace vemra::content
