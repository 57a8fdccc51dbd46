/*
 * Spreads texts over shards by id modulo the shard count, which building, lookup and change must
 * all compute alike. A change replaces one shard pointer in a copy of the table, so older copies
 * keep their own view.
 */
#include "content/folded_texts.hpp"

#include <algorithm>

namespace vemra::content {

FoldedTexts FoldedTexts::of(std::vector<std::pair<std::uint64_t, Text>> texts) {
  std::array<Shard, kShards> shards;
  for (auto& [id, text] : texts) shards[id % kShards].emplace(id, std::move(text));
  FoldedTexts result;
  for (std::size_t i = 0; i < kShards; ++i) {
    if (!shards[i].empty()) result.shards_[i] = std::make_shared<const Shard>(std::move(shards[i]));
  }
  return result;
}

const std::string* FoldedTexts::find(std::uint64_t id) const {
  const auto& shard = shards_[id % kShards];
  if (!shard) return nullptr;
  const auto found = shard->find(id);
  return found == shard->end() ? nullptr : found->second.get();
}

std::vector<std::uint64_t> FoldedTexts::ids() const {
  std::vector<std::uint64_t> result;
  for (const auto& shard : shards_) {
    if (!shard) continue;
    for (const auto& entry : *shard) result.push_back(entry.first);
  }
  // Shards do not follow id order: 256 lies in shard 0 and is met before 1.
  std::sort(result.begin(), result.end());
  return result;
}

FoldedTexts FoldedTexts::with(std::uint64_t id, Text text) const {
  FoldedTexts next = *this;
  auto& shard = next.shards_[id % kShards];
  // The shared shard is const and may have other holders, so the edit goes to a copy.
  auto copy = shard ? std::make_shared<Shard>(*shard) : std::make_shared<Shard>();
  if (text) {
    (*copy)[id] = std::move(text);
  } else {
    copy->erase(id);
  }
  // A shard emptied by the removal goes back to null, the form `of` gives an empty one.
  shard = copy->empty() ? nullptr : std::move(copy);
  return next;
}

}  // namespace vemra::content
