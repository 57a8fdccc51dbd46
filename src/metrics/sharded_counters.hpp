#pragma once
// Counters that request threads add to without a lock and without fighting over one cache line:
// each thread adds to one of a fixed number of shards, and a reader sums the shards. Safe for
// concurrent use. A reader sees each counter at some moment while it reads, not all counters at
// one instant; each counter on its own only ever grows.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vemra::metrics {

namespace detail {

inline constexpr std::size_t kCounterShards = 16;
inline std::atomic<std::size_t> nextCounterShard{0};

// The shard of the calling thread, chosen once per thread in turn: threads that serve requests
// start together, so neighbours land on different shards.
inline std::size_t counterShard() {
  thread_local const std::size_t shard =
      nextCounterShard.fetch_add(1, std::memory_order_relaxed) % kCounterShards;
  return shard;
}

}  // namespace detail

template <std::size_t Slots>
class ShardedCounters {
 public:
  void add(std::size_t slot, std::uint64_t amount = 1) {
    shards_[detail::counterShard()].slots[slot].fetch_add(amount, std::memory_order_relaxed);
  }

  std::uint64_t sum(std::size_t slot) const {
    std::uint64_t total = 0;
    for (const Shard& shard : shards_) total += shard.slots[slot].load(std::memory_order_relaxed);
    return total;
  }

 private:
  struct alignas(64) Shard {
    std::array<std::atomic<std::uint64_t>, Slots> slots{};
  };
  std::array<Shard, detail::kCounterShards> shards_{};
};

}  // namespace vemra::metrics
