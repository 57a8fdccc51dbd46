#pragma once
// A bounded cache of encoded answers keyed by the normalised question. Safe for concurrent use.
// It knows nothing of what the texts depend on: its owner clears it around every change of that.
// Each clear starts a new generation, and a text is held only when it was encoded in the current
// one and offered outside a change, so an answer encoded from the old state is never held after
// the change and no answer at all is held while the change runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/coded_body.hpp"

namespace vemra {

class AnswerCache {
 public:
  using Text = std::shared_ptr<const http::CodedBody>;

  // At most `byteBudget` bytes of keys and texts (each counted with room for its compressed
  // forms) and `entryBudget` entries are held.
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
  // Drops everything, runs change() while holding nothing, and starts a new generation after it:
  // a text encoded before change() returned is never held.
  void clearAround(const std::function<void()>& change);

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
  bool changing_ = false;
};

}  // namespace vemra
