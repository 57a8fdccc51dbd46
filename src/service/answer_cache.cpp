#include "service/answer_cache.hpp"

#include <utility>

namespace vemra {

AnswerCache::Text AnswerCache::find(std::string_view key) const {
  const std::lock_guard lock(mu_);
  const auto entry = entries_.find(key);
  return entry == entries_.end() ? nullptr : entry->second;
}

std::uint64_t AnswerCache::generation() const {
  const std::lock_guard lock(mu_);
  return generation_;
}

void AnswerCache::insert(std::string_view key, Text text, std::uint64_t generation) {
  // Compressed JSON comes to well under a quarter of its size in either coding.
  const std::size_t body = text->identity().size();
  const std::size_t cost = key.size() + body + body / 2;
  if (cost > byteBudget_ / 4) return;
  // Dropped outside the lock: freeing many large texts should not hold up readers.
  decltype(entries_) dropped;
  {
    const std::lock_guard lock(mu_);
    if (changing_ || generation != generation_ || entries_.contains(key)) return;
    if (bytes_ + cost > byteBudget_ || entries_.size() >= entryBudget_) {
      dropped.swap(entries_);
      bytes_ = 0;
    }
    entries_.emplace(key, std::move(text));
    bytes_ += cost;
  }
}

void AnswerCache::clearAround(const std::function<void()>& change) {
  // Dropped outside the lock, as in insert.
  decltype(entries_) dropped;
  {
    const std::lock_guard lock(mu_);
    dropped.swap(entries_);
    bytes_ = 0;
    ++generation_;
    changing_ = true;
  }
  change();
  const std::lock_guard lock(mu_);
  ++generation_;
  changing_ = false;
}

std::size_t AnswerCache::size() const {
  const std::lock_guard lock(mu_);
  return entries_.size();
}

}  // namespace vemra
