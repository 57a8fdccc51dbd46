#pragma once
// A store's revision history in memory, indexed by the slug in each revision's snapshot so that
// one article's history is found without walking everyone's. Each revision is held once, its
// snapshot kept encoded as the update wrote it, and shared by pointer with every reader. The
// index only grows: revisions are added in history order and never change or go.
//
// Safe for concurrent use: readers share a lock held only to copy pointers; add() takes it
// exclusively.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/content.hpp"

namespace vemra::store {

// A revision with what a history page shows of its snapshot.
struct IndexedRevision {
  std::string slug;
  std::string title;
  std::string status;
  content::ContentRevision revision;
};
using IndexedRevisionPtr = std::shared_ptr<const IndexedRevision>;

// The revision an update of `saved` left, taken over without copying its snapshot.
IndexedRevisionPtr indexedRevision(content::ContentRevision revision,
                                   const content::Content& saved);
// The revisions read from the content file, in file order. A revision whose snapshot is not an
// article object with a slug belongs to no article and is left out (the file still keeps it).
std::vector<IndexedRevisionPtr> indexedHistory(std::vector<content::ContentRevision> history);

class RevisionIndex {
 public:
  struct Page {
    std::size_t total = 0;                    // the article's revisions in all
    std::vector<IndexedRevisionPtr> entries;  // newest first
  };

  // Appends the revisions, in order, after every one added so far; none of them when it throws.
  void add(std::span<const IndexedRevisionPtr> revisions);
  // Up to `limit` of the slug's revisions, newest first, after skipping the `offset` newest.
  Page page(std::string_view slug, std::size_t limit, std::uint64_t offset) const;
  // Revision `number` (from 1, oldest first) of the slug, or null.
  IndexedRevisionPtr at(std::string_view slug, std::uint64_t number) const;
  std::size_t count(std::string_view slug) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using History = std::vector<IndexedRevisionPtr>;

  // The slug's revisions, oldest first, or null. Expects mu_ held.
  const History* findLocked(std::string_view slug) const;

  mutable std::shared_mutex mu_;
  std::unordered_map<std::string, History, Hash, std::equal_to<>> bySlug_;
};

}  // namespace vemra::store
