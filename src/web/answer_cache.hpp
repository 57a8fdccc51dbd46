#pragma once
// A bounded cache of encoded answers keyed by the normalised question, each made from a state of
// one store and held for that state's version only. Safe for concurrent use. A lookup or an offer
// made with a newer version than the one held drops everything and adopts it; one made with an
// older version neither reads nor holds anything, so an answer encoded from an older state is
// never handed out to a reader of a newer one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "http/coded_body.hpp"

namespace vemra::web {

class AnswerCache {
 public:
  using Text = std::shared_ptr<const http::CodedBody>;

  // At most `byteBudget` bytes of keys and texts (each counted with room for its compressed
  // forms) and `entryBudget` entries are held.
  AnswerCache(std::size_t byteBudget, std::size_t entryBudget)
      : byteBudget_(byteBudget), entryBudget_(entryBudget) {}

  // The text held for key, made from the state with `version`, or null.
  Text find(std::string_view key, std::uint64_t version);
  // Holds text, made from the state with `version`, for key. A text larger than a quarter of the
  // budget is not held; when the budget would be exceeded, every entry held so far is dropped
  // first (questions that keep changing would otherwise only evict each other one by one).
  void insert(std::string_view key, Text text, std::uint64_t version);

  std::size_t size() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Entries = std::unordered_map<std::string, Text, Hash, std::equal_to<>>;

  // Whether texts of `version` are held now: a newer version moves `entries_` into `dropped` and
  // is adopted. Expects mu_ held.
  bool current(std::uint64_t version, Entries& dropped);

  const std::size_t byteBudget_;
  const std::size_t entryBudget_;
  mutable std::mutex mu_;
  Entries entries_;
  std::size_t bytes_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace vemra::web
