#pragma once
// The full-text index of one store state: each article's searchable text (title, summary, body
// and badges, folded for search) and, for every three-byte sequence of those texts, the ids of
// the articles holding it. A query looks up the trigrams of its words, so only the articles that
// hold all of them are read, and then checks those for each whole word.
//
// Immutable once built and shared like the state it belongs to: an accepted update makes a new
// index that shares every posting list the update did not touch, and copies only the trie nodes
// above the lists it did (TrigramPostings), so that it costs what the changed article holds,
// not what the index holds. Safe on any thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/content.hpp"
#include "content/folded_texts.hpp"
#include "content/trigram_postings.hpp"

namespace vemra::content {

class SearchIndex {
 public:
  // Ids in ascending order.
  using Ids = std::vector<std::uint64_t>;

  // The index of every article given.
  static std::shared_ptr<const SearchIndex> of(
      std::span<const std::shared_ptr<const Content>> items);

  // This index with `changed` indexed under its id, in place of what that id held before.
  std::shared_ptr<const SearchIndex> with(const Content& changed) const;
  // This index without the article with id `id`.
  std::shared_ptr<const SearchIndex> without(std::uint64_t id) const;

  // The ids of the articles whose searchable text holds every word, each folded for search. Words
  // shorter than a trigram cannot use the postings: when all are, every text is read.
  Ids matching(std::span<const std::string> words) const;

 private:
  using Trigram = TrigramPostings::Trigram;

  // This index with `text` (null: nothing) in place of what `id` held before.
  std::shared_ptr<const SearchIndex> replaced(std::uint64_t id,
                                              std::shared_ptr<const std::string> text) const;

  FoldedTexts texts_;
  TrigramPostings postings_;
};

}  // namespace vemra::content
