/*
 * Pairs each revision with its article's slug, title and status, and files it both under its slug
 * and in one list across articles. The builders make an entry before it is shared. add() then puts
 * the same pointer into both lists under the exclusive lock, and reads copy pointers out under the
 * shared one. Parsing a snapshot back out of an entry happens outside that lock, on data that no
 * longer changes.
 */
#include "store/revision_index.hpp"

#include <mutex>
#include <utility>

#include "content/content_json.hpp"
#include "json/json_reader.hpp"

namespace vemra::store {

std::shared_ptr<IndexedRevision> indexedRevision(content::ContentRevision revision,
                                                 const content::Content& saved) {
  return std::make_shared<IndexedRevision>(
      IndexedRevision{saved.slug, saved.title, saved.status, std::move(revision)});
}

// Expects an entry no reader has yet, since it is changed without a lock. The swap frees the
// snapshot's memory, where clear() could keep the capacity.
void keepEncoded(IndexedRevision& indexed, std::shared_ptr<const std::string> encoded) noexcept {
  indexed.encoded = std::move(encoded);
  std::string().swap(indexed.revision.snapshot);
}

std::vector<IndexedRevisionPtr> indexedHistory(
    std::vector<content::ContentRevision> history,
    std::span<const std::shared_ptr<const std::string>> encoded) {
  std::vector<IndexedRevisionPtr> indexed;
  indexed.reserve(history.size());
  for (std::size_t i = 0; i < history.size(); ++i) {
    content::ContentRevision& revision = history[i];
    auto article = content::decodeSnapshot(revision.snapshot);
    if (!article || article->slug.empty()) continue;
    auto entry = std::make_shared<IndexedRevision>(
        IndexedRevision{std::move(article->slug), std::move(article->title),
                        std::move(article->status), std::move(revision)});
    // `i` counts the revisions read, not the entries kept, so each entry meets its own element: if
    // the second of three is left out, the third still takes encoded[2] though it becomes
    // indexed[1].
    if (i < encoded.size()) keepEncoded(*entry, encoded[i]);
    indexed.push_back(std::move(entry));
  }
  return indexed;
}

std::optional<content::ContentRevision> wholeRevision(const IndexedRevision& indexed) {
  if (!indexed.encoded) return indexed.revision;
  // The element starts with its separator: the revision's object follows it.
  const std::string_view element = *indexed.encoded;
  const auto open = element.find('{');
  if (open == std::string_view::npos) return std::nullopt;
  const auto document = json::parseDocument(element.substr(open));
  content::ContentRevision revision;
  std::string_view badKey;
  if (!document || !content::readRevision(*document, revision, badKey)) return std::nullopt;
  return revision;
}

// An encoded snapshot takes two readings: the element gives the revision, whose snapshot text is
// then decoded. One held directly is decoded without copying the revision.
std::optional<content::Content> snapshotArticle(const IndexedRevision& indexed) {
  if (!indexed.encoded) return content::decodeSnapshot(indexed.revision.snapshot);
  const auto revision = wholeRevision(indexed);
  if (!revision) return std::nullopt;
  return content::decodeSnapshot(revision->snapshot);
}

void RevisionIndex::add(std::span<const IndexedRevisionPtr> revisions) {
  if (revisions.empty()) return;
  const std::unique_lock lock(mu_);
  // Outside the try: if this throws, no slug's history has been touched yet.
  inOrder_.reserve(inOrder_.size() + revisions.size());
  std::size_t added = 0;
  try {
    for (; added < revisions.size(); ++added) {
      const IndexedRevisionPtr& revision = revisions[added];
      auto found = bySlug_.find(revision->slug);
      if (found == bySlug_.end()) found = bySlug_.try_emplace(revision->slug).first;
      found->second.push_back(revision);
    }
    // Reserved above: cannot throw.
    inOrder_.insert(inOrder_.end(), revisions.begin(), revisions.end());
  } catch (...) {
    // Those added so far go again; an emptied history reads as none.
    while (added > 0) {
      // `added` counts completed appends only. When the third append throws it is 2, and entries 1
      // and 0 are taken off again, newest first, so each pop_back() removes the very revision
      // added here.
      --added;
      bySlug_.find(revisions[added]->slug)->second.pop_back();
    }
    throw;
  }
}

RevisionIndex::Page RevisionIndex::page(std::string_view slug, std::size_t limit,
                                        std::uint64_t offset) const {
  Page page;
  const std::shared_lock lock(mu_);
  const History* history = findLocked(slug);
  if (!history) return page;
  page.total = history->size();
  // Keeps the subtraction below from wrapping. A page past the end still tells the total.
  if (offset >= page.total) return page;
  // With 5 revisions, offset 1 and limit 2, newest is 4 and the entries are at indexes 3 and 2:
  // revisions 4 and 3.
  const std::size_t newest = page.total - static_cast<std::size_t>(offset);
  const std::size_t taken = std::min(limit, newest);
  page.entries.reserve(taken);
  for (std::size_t i = 0; i < taken; ++i) page.entries.push_back((*history)[newest - 1 - i]);
  return page;
}

IndexedRevisionPtr RevisionIndex::at(std::string_view slug, std::uint64_t number) const {
  const std::shared_lock lock(mu_);
  const History* history = findLocked(slug);
  if (!history || number == 0 || number > history->size()) return nullptr;
  return (*history)[number - 1];
}

std::size_t RevisionIndex::count(std::string_view slug) const {
  const std::shared_lock lock(mu_);
  const History* history = findLocked(slug);
  return history ? history->size() : 0;
}

std::vector<IndexedRevisionPtr> RevisionIndex::drop(std::string_view slug) {
  const std::unique_lock lock(mu_);
  const auto found = bySlug_.find(slug);
  if (found == bySlug_.end()) return {};
  // Moved out so that the entries outlive the erasing below, even when `slug` views one of them,
  // and are freed by the caller after the lock is released.
  History dropped = std::move(found->second);
  bySlug_.erase(found);
  std::erase_if(inOrder_, [&](const IndexedRevisionPtr& entry) { return entry->slug == slug; });
  return dropped;
}

// The pointer is good only while the lock is held: a later add() or drop() may change or remove
// the history.
const RevisionIndex::History* RevisionIndex::findLocked(std::string_view slug) const {
  const auto found = bySlug_.find(slug);
  return found == bySlug_.end() ? nullptr : &found->second;
}

std::size_t RevisionIndex::size() const {
  const std::shared_lock lock(mu_);
  return inOrder_.size();
}

// add() only appends, so a given count keeps naming the same revisions until a drop() closes the
// gaps.
std::vector<IndexedRevisionPtr> RevisionIndex::first(std::size_t count) const {
  const std::shared_lock lock(mu_);
  const auto end = inOrder_.begin() + static_cast<std::ptrdiff_t>(std::min(count, inOrder_.size()));
  return {inOrder_.begin(), end};
}

}  // namespace vemra::store
