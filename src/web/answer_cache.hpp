#pragma once
// A bounded cache of encoded answers keyed by the normalised question, each made from one
// generation of a store's state and held for that generation only. Safe for concurrent use. A
// lookup or an offer made with a newer generation than the one held drops everything and adopts
// it; one made with an older generation neither reads nor holds anything, so an answer encoded
// from an older state is never handed out to a reader of a newer one.
//
// Texts are held in two pools, each with a byte budget of its own: the ordinary answers, and the
// large ones (a large article, a page that lists one), so that a few large answers neither go
// uncached nor push out the many small ones. A full pool makes room by dropping its least
// recently used texts.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "http/coded_body.hpp"

namespace vemra::web {

// What an answer depends on besides its question. Of two generations of one store the later is
// the greater; every component that an answer depends on belongs here.
struct Generation {
  std::uint64_t version = 0;  // the state's version
  std::uint64_t epoch = 0;    // where it matters, the anonymous view's (content::VisibilityEpoch)
  auto operator<=>(const Generation&) const = default;
};

class AnswerCache {
 public:
  using Text = std::shared_ptr<const http::CodedBody>;

  // Costs count a key and its text with room for its compressed forms. A text costing at most a
  // quarter of `bytes` goes into the ordinary pool, else one costing at most a quarter of
  // `largeBytes` into the large pool; a larger one is not held. `entries` bounds each pool's
  // count.
  struct Budget {
    std::size_t bytes;
    std::size_t largeBytes;
    std::size_t entries;
  };

  explicit AnswerCache(Budget budget);

  // The text held for key, made from `generation`, or null. A hit counts as a use.
  Text find(std::string_view key, Generation generation);
  // Holds text, made from `generation`, for key, dropping the least recently used texts of its
  // pool as long as the pool would exceed its budgets. The first text held for a key stays.
  void insert(std::string_view key, Text text, Generation generation);

  std::size_t size() const;

 private:
  struct Entry {
    std::string key;
    Text text;
    std::size_t cost;
  };
  // Most recently used first.
  using Order = std::list<Entry>;
  struct Pool {
    std::size_t byteBudget;
    Order order;
    std::size_t bytes = 0;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Place {
    Pool* pool;
    Order::iterator entry;
  };

  // Whether texts of `generation` are held now: a newer one moves every entry into `dropped` and
  // is adopted. Expects mu_ held.
  bool current(Generation generation, Order& dropped);
  // The pool a text of `cost` belongs to, or null when it is held nowhere.
  Pool* poolFor(std::size_t cost);

  const std::size_t entryBudget_;
  mutable std::mutex mu_;
  Pool ordinary_;
  Pool large_;
  // Keys are views of the entries' own keys, which list nodes keep in place.
  std::unordered_map<std::string_view, Place, Hash, std::equal_to<>> index_;
  Generation generation_;
};

}  // namespace vemra::web
