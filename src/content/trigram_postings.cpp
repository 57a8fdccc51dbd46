#include "content/trigram_postings.hpp"

#include <algorithm>
#include <bit>

namespace vemra::content {

// The slots in use, in ascending order of their digit: bit d of `present` says whether digit d
// has one.
template <int Level>
struct TrigramPostings::Node {
  std::uint64_t present = 0;
  std::vector<Slot<Level>> slots;

  // Where the slot of `digit` is, or would go, in `slots`.
  std::size_t place(unsigned digit) const {
    return static_cast<std::size_t>(std::popcount(present & ((std::uint64_t{1} << digit) - 1)));
  }
  bool has(unsigned digit) const { return (present >> digit & 1) != 0; }
  const Slot<Level>* at(unsigned digit) const {
    return has(digit) ? &slots[place(digit)] : nullptr;
  }
  // Puts `value` in the slot of `digit`; null empties it.
  void set(unsigned digit, Slot<Level> value) {
    const auto where = slots.begin() + static_cast<std::ptrdiff_t>(place(digit));
    if (has(digit)) {
      if (value) {
        *where = std::move(value);
      } else {
        slots.erase(where);
        present &= ~(std::uint64_t{1} << digit);
      }
    } else if (value) {
      slots.insert(where, std::move(value));
      present |= std::uint64_t{1} << digit;
    }
  }
};

namespace {

// The trigram's six-bit digit at `level`, the first level the most significant.
constexpr unsigned digitOf(TrigramPostings::Trigram trigram, int level) {
  return (trigram >> (18 - 6 * level)) & 63;
}

}  // namespace

// Friends of the class in all but name: they need its node types.
struct TrigramPostingsSteps {
  template <int Level>
  using Node = TrigramPostings::Node<Level>;
  using Change = TrigramPostings::Change;

  template <int Level>
  static const PackedIds* find(const Node<Level>* node, TrigramPostings::Trigram t) {
    if (node == nullptr) return nullptr;
    const auto* slot = node->at(digitOf(t, Level));
    if (slot == nullptr) return nullptr;
    if constexpr (Level == 3) {
      return slot->get();
    } else {
      return find<Level + 1>(slot->get(), t);
    }
  }

  // `node` (null: an empty one) with `changes`, all below it, applied; null when nothing is
  // left. Each node on the changes' paths is copied once.
  template <int Level>
  static std::shared_ptr<const Node<Level>> with(const Node<Level>* node,
                                                 std::span<const Change> changes) {
    auto next = node ? std::make_shared<Node<Level>>(*node) : std::make_shared<Node<Level>>();
    for (auto first = changes.begin(); first != changes.end();) {
      const unsigned digit = digitOf(first->first, Level);
      const auto last = std::find_if(
          first, changes.end(), [&](const Change& c) { return digitOf(c.first, Level) != digit; });
      if constexpr (Level == 3) {
        next->set(digit, first->second);
      } else {
        const auto* below = next->at(digit);
        next->set(digit, with<Level + 1>(below ? below->get() : nullptr, {first, last}));
      }
      first = last;
    }
    if (next->present == 0) return nullptr;
    return next;
  }
};

const PackedIds* TrigramPostings::find(Trigram trigram) const {
  return TrigramPostingsSteps::find<0>(root_.get(), trigram);
}

TrigramPostings TrigramPostings::with(std::span<const Change> changes) const {
  TrigramPostings next;
  next.root_ = changes.empty() ? root_ : TrigramPostingsSteps::with<0>(root_.get(), changes);
  return next;
}

}  // namespace vemra::content
