#pragma once
// A store's revision history in memory, indexed by the slug in each revision's snapshot so that
// one article's history is found without walking everyone's. Each revision is held once, its
// snapshot kept encoded as the update wrote it, and shared by pointer with every reader.
// Revisions are added in history order and never change; they go only all of a slug at once, by
// a purge.
//
// Safe for concurrent use: readers share a lock held only to copy pointers; add() takes it
// exclusively.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/content.hpp"

namespace vemra::store {

// A revision with what a history page shows of its snapshot. Its snapshot is held once: in
// `revision.snapshot`, or, when the store keeps the revision as the content file holds it, only
// there, in `encoded` (and `revision.snapshot` is empty).
struct IndexedRevision {
  std::string slug;
  std::string title;
  std::string status;
  content::ContentRevision revision;
  std::shared_ptr<const std::string> encoded{};  // an element of the file's "history" array
};
using IndexedRevisionPtr = std::shared_ptr<const IndexedRevision>;

// The revision an update of `saved` left, taken over without copying its snapshot.
std::shared_ptr<IndexedRevision> indexedRevision(content::ContentRevision revision,
                                                 const content::Content& saved);
// Lets `indexed` hold its snapshot only in `encoded`, its element of the content file. Nothrow.
void keepEncoded(IndexedRevision& indexed, std::shared_ptr<const std::string> encoded) noexcept;
// The revisions read from the content file, in file order, each with its element of the file when
// `encoded` has one per revision. A revision whose snapshot is not an article object with a slug
// belongs to no article and is left out (the file still keeps it).
std::vector<IndexedRevisionPtr> indexedHistory(
    std::vector<content::ContentRevision> history,
    std::span<const std::shared_ptr<const std::string>> encoded = {});
// The revision with its snapshot, wherever that is held; nothing when its element is unreadable.
std::optional<content::ContentRevision> wholeRevision(const IndexedRevision& indexed);
// The article of the revision's snapshot, wherever it is held; nothing when it is not one.
std::optional<content::Content> snapshotArticle(const IndexedRevision& indexed);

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
  // Drops every revision of the slug and answers them, in the order added.
  std::vector<IndexedRevisionPtr> drop(std::string_view slug);
  // Every revision added, in the order added.
  std::size_t size() const;
  // The first `count` revisions added (at most size()), in the order added.
  std::vector<IndexedRevisionPtr> first(std::size_t count) const;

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
  History inOrder_;  // everyone's, for a copy of the whole history
};

}  // namespace vemra::store
