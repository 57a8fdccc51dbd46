#include "web/answer_cache.hpp"

#include <utility>

namespace vemra::web {

bool AnswerCache::current(std::uint64_t version, Entries& dropped) {
  if (version < version_) return false;
  if (version > version_) {
    dropped.swap(entries_);
    bytes_ = 0;
    version_ = version;
  }
  return true;
}

AnswerCache::Text AnswerCache::find(std::string_view key, std::uint64_t version) {
  // Dropped outside the lock: freeing many large texts should not hold up readers.
  Entries dropped;
  const std::lock_guard lock(mu_);
  if (!current(version, dropped)) return nullptr;
  const auto entry = entries_.find(key);
  return entry == entries_.end() ? nullptr : entry->second;
}

void AnswerCache::insert(std::string_view key, Text text, std::uint64_t version) {
  // Compressed JSON comes to well under a quarter of its size in either coding.
  const std::size_t body = text->identity().size();
  const std::size_t cost = key.size() + body + body / 2;
  if (cost > byteBudget_ / 4) return;
  Entries dropped;  // as in find
  const std::lock_guard lock(mu_);
  if (!current(version, dropped) || entries_.contains(key)) return;
  // Not empty: then a newer version has just moved everything into `dropped` already.
  if (!entries_.empty() && (bytes_ + cost > byteBudget_ || entries_.size() >= entryBudget_)) {
    dropped.swap(entries_);
    bytes_ = 0;
  }
  entries_.emplace(key, std::move(text));
  bytes_ += cost;
}

std::size_t AnswerCache::size() const {
  const std::lock_guard lock(mu_);
  return entries_.size();
}

}  // namespace vemra::web
