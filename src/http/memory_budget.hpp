#pragma once
// The bytes that request bodies and unsent replies may hold in memory together, over every
// connection of a server. Safe for concurrent use: one atomic counter, no lock.

#include <atomic>
#include <cstddef>

namespace vemra::http {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t limit) : limit_(limit) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Takes n bytes when they fit within the limit; otherwise takes nothing and returns false.
  bool tryTake(std::size_t n) {
    const std::size_t before = used_.fetch_add(n, std::memory_order_relaxed);
    if (before + n <= limit_) return true;
    used_.fetch_sub(n, std::memory_order_relaxed);
    return false;
  }
  void giveBack(std::size_t n) { used_.fetch_sub(n, std::memory_order_relaxed); }
  std::size_t used() const { return used_.load(std::memory_order_relaxed); }

 private:
  const std::size_t limit_;
  std::atomic<std::size_t> used_{0};
};

// One holder's part of a budget, given back when the holder is done with it (or destroyed).
class BudgetShare {
 public:
  explicit BudgetShare(MemoryBudget& budget) : budget_(budget) {}
  ~BudgetShare() { release(); }
  BudgetShare(const BudgetShare&) = delete;
  BudgetShare& operator=(const BudgetShare&) = delete;

  // Holds n bytes in place of what was held before; false (holding nothing) when they do not fit.
  bool hold(std::size_t n) {
    release();
    if (!budget_.tryTake(n)) return false;
    held_ = n;
    return true;
  }
  void release() {
    budget_.giveBack(held_);
    held_ = 0;
  }

 private:
  MemoryBudget& budget_;
  std::size_t held_ = 0;
};

}  // namespace vemra::http
