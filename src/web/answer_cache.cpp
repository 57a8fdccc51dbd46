/*
 * Keeps answers in two recency lists under one index and one mutex. Lookups and inserts first
 * settle the generation, then use the lists. Entries move by splicing, which leaves their nodes in
 * place, so the index's iterators and key views stay valid.
 */
#include "web/answer_cache.hpp"

#include <utility>

namespace vemra::web {

AnswerCache::AnswerCache(Budget budget)
    : entryBudget_(budget.entries), ordinary_{budget.bytes, {}}, large_{budget.largeBytes, {}} {}

bool AnswerCache::current(Generation generation, Order& dropped) {
  if (generation < generation_) return false;
  if (generation > generation_) {
    for (Pool* pool : {&ordinary_, &large_}) {
      dropped.splice(dropped.end(), pool->order);
      pool->bytes = 0;
    }
    index_.clear();
    generation_ = generation;
  }
  return true;
}

AnswerCache::Pool* AnswerCache::poolFor(std::size_t cost) {
  // With a budget of 1000 bytes, a cost of 250 is ordinary and 251 is tried against the large
  // pool. Only budgets are read, which never change, so no lock is needed.
  if (cost <= ordinary_.byteBudget / 4) return &ordinary_;
  if (cost <= large_.byteBudget / 4) return &large_;
  return nullptr;
}

AnswerCache::Text AnswerCache::find(std::string_view key, Generation generation) {
  // Dropped outside the lock: freeing many large texts should not hold up readers.
  Order dropped;
  const std::lock_guard lock(mu_);
  if (!current(generation, dropped)) return nullptr;
  const auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  Order& order = found->second.pool->order;
  order.splice(order.begin(), order, found->second.entry);
  return found->second.entry->text;
}

void AnswerCache::insert(std::string_view key, Text text, Generation generation) {
  // Compressed JSON comes to well under a quarter of its size in either coding.
  const std::size_t body = text->identity().size();
  // A 20-byte key with a 1000-byte body costs 1520.
  const std::size_t cost = key.size() + body + body / 2;
  Pool* const pool = poolFor(cost);
  if (pool == nullptr) return;
  Order dropped;  // as in find
  const std::lock_guard lock(mu_);
  if (!current(generation, dropped) || index_.contains(key)) return;
  while (!pool->order.empty() &&
         (pool->bytes + cost > pool->byteBudget || pool->order.size() >= entryBudget_)) {
    const auto last = std::prev(pool->order.end());
    // Goes before the entry, whose key the index views.
    index_.erase(std::string_view(last->key));
    pool->bytes -= last->cost;
    dropped.splice(dropped.end(), pool->order, last);
  }
  // With no entries allowed, the loop above stops at an empty pool.
  if (entryBudget_ == 0) return;
  pool->order.push_front(Entry{std::string(key), std::move(text), cost});
  pool->bytes += cost;
  // Views the stored key, since the caller's may not outlive the call.
  index_.emplace(std::string_view(pool->order.front().key), Place{pool, pool->order.begin()});
}

std::size_t AnswerCache::size() const {
  const std::lock_guard lock(mu_);
  return index_.size();
}

}  // namespace vemra::web
