#pragma once
// The posting lists of a search index by trigram, as a persistent trie: four levels of 64-way
// nodes that hold only the slots in use, so that changing the lists of a few trigrams copies
// only the nodes on their paths, however many trigrams the index holds. Immutable once built and
// shared between the indexes of successive states. Safe on any thread.

#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "content/packed_ids.hpp"

namespace vemra::content {

class TrigramPostings {
 public:
  using Trigram = std::uint32_t;  // three bytes
  using Postings = std::shared_ptr<const PackedIds>;
  // A trigram's new posting list; null: the trigram is no longer held.
  using Change = std::pair<Trigram, Postings>;

  // The list of `trigram`, or null when no article holds it.
  const PackedIds* find(Trigram trigram) const;
  // These postings with `changes` applied; the changes must be in ascending order of trigram,
  // one per trigram.
  TrigramPostings with(std::span<const Change> changes) const;

 private:
  friend struct TrigramPostingsSteps;
  template <int Level>
  struct Node;
  template <int Level>
  using Slot = std::conditional_t<Level == 3, Postings, std::shared_ptr<const Node<Level + 1>>>;

  std::shared_ptr<const Node<0>> root_;
};

}  // namespace vemra::content
