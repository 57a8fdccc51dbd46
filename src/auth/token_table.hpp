#pragma once
// Entries by session token, oldest first and at most a fixed number of them: adding one beyond
// that drops the oldest. Found, replaced and removed in constant time, looked up by the presented
// text without building a string. Not safe for concurrent use: its owner locks.

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vemra::auth {

template <class Entry>
class TokenTable {
 public:
  explicit TokenTable(std::size_t most) : most_(most) {}
  // The entries point into their own nodes: neither copied nor moved.
  TokenTable(const TokenTable&) = delete;
  TokenTable& operator=(const TokenTable&) = delete;

  const Entry* find(std::string_view token) const {
    const auto found = index_.find(token);
    return found == index_.end() ? nullptr : &found->second->entry;
  }

  // A token already held keeps its place and takes the new entry; any other is added as the
  // newest.
  void put(std::string_view token, Entry entry) {
    if (const auto found = index_.find(token); found != index_.end()) {
      found->second->entry = std::move(entry);
      return;
    }
    order_.push_back(Node{std::string(token), std::move(entry)});
    index_.emplace(order_.back().token, std::prev(order_.end()));
    if (order_.size() > most_) erase(order_.front().token);
  }

  // Whether the token was held.
  bool erase(std::string_view token) {
    const auto found = index_.find(token);
    if (found == index_.end()) return false;
    const auto node = found->second;
    index_.erase(found);
    order_.erase(node);
    return true;
  }

  // Drops the oldest entries for as long as `ended` holds for the oldest one.
  template <class Predicate>
  void dropOldestWhile(Predicate ended) {
    while (!order_.empty() && ended(order_.front().entry)) erase(order_.front().token);
  }

  std::size_t size() const { return order_.size(); }

 private:
  struct Node {
    std::string token;
    Entry entry;
  };
  std::size_t most_;
  std::list<Node> order_;  // oldest first
  // Keyed by the token text in its node.
  std::unordered_map<std::string_view, typename std::list<Node>::iterator> index_;
};

}  // namespace vemra::auth
