#pragma once
// A bounded cache of encoded answers keyed by the normalised question. Safe for concurrent use.
// It knows nothing of what the texts depend on: its owner clears it whenever that changes. Each
// clear starts a new generation, and a text is held only when it was encoded in the current one,
// so an answer encoded from the old state and offered after a clear is never held. (The store
// clears under its exclusive lock and encodes under its shared lock, which already keeps the two
// apart; the generation keeps the cache right on its own.)

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vemra {

class AnswerCache {
 public:
  using Text = std::shared_ptr<const std::string>;

  // At most `byteBudget` bytes of keys and texts and `entryBudget` entries are held.
  AnswerCache(std::size_t byteBudget, std::size_t entryBudget)
      : byteBudget_(byteBudget), entryBudget_(entryBudget) {}

  // The text held for key, or null.
  Text find(std::string_view key) const;
  // The current generation: take it before reading the state a text is encoded from.
  std::uint64_t generation() const;
  // Holds text for key when `generation` is still the current one. A text larger than a quarter
  // of the budget is not held; when the budget would be exceeded, every entry held so far is
  // dropped first (questions that keep changing would otherwise only evict each other one by one).
  void insert(std::string_view key, Text text, std::uint64_t generation);
  // Drops everything and starts a new generation.
  void clear();

  std::size_t size() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  const std::size_t byteBudget_;
  const std::size_t entryBudget_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, Text, Hash, std::equal_to<>> entries_;
  std::size_t bytes_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace vemra
