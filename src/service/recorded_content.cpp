/*
 * Answers revision queries from an in-memory index kept beside the published state. Both reads
 * check the slug, take the state, then ask the index. The state is consulted only when the index
 * has nothing under the slug, to tell an article without revisions from a slug that is unknown.
 */
#include "service/recorded_content.hpp"

#include <utility>

#include "service/content_query.hpp"

namespace vemra {

RecordedContent::RecordedContent(std::shared_ptr<const ContentState> initial,
                                 std::span<const IndexedRevisionPtr> history)
    : PublishedContent(std::move(initial)) {
  history_.add(history);
}

void RecordedContent::revealRevisions(std::span<const IndexedRevisionPtr> revisions) {
  history_.add(revisions);
}

Result<std::vector<RevisionSummary>> RecordedContent::ListRevisions(std::string_view slug,
                                                                    std::int64_t limit,
                                                                    std::int64_t offset) const {
  const auto wanted = wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  const PageQuery q = pageQuery(limit, offset, {}, {}, {});
  // The state before the history: a revision is never readable before its state.
  const auto state = visible();
  const RevisionIndex::Page page =
      history_.page(*wanted, q.limit, static_cast<std::uint64_t>(q.offset));
  // A slug with revisions but no current article, such as a deleted one, still gets its page; an
  // existing article without revisions gets an empty one.
  if (page.total == 0 && !state->find(*wanted)) {
    return fail(ErrorKind::NotFound, "content not found");
  }
  std::vector<RevisionSummary> result;
  result.reserve(page.entries.size());
  // Entries come newest first, so numbers count down: with 12 revisions and offset 5, the first
  // entry is 7 and the next 6.
  std::uint64_t number = page.total - static_cast<std::uint64_t>(q.offset);
  for (const IndexedRevisionPtr& entry : page.entries) {
    result.push_back(RevisionSummary{number--, entry->revision.Operation,
                                     entry->revision.CreatedAt, entry->title, entry->status});
  }
  return result;
}

Result<RevisionDetail> RecordedContent::GetRevision(std::string_view slug,
                                                    std::uint64_t number) const {
  const auto wanted = wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  const auto state = visible();
  const IndexedRevisionPtr entry = history_.at(*wanted, number);
  if (!entry) {
    // Reached for a number the index does not hold: with three revisions, asking for 4 gives
    // "revision not found", because the slug itself is known.
    if (history_.count(*wanted) == 0 && !state->find(*wanted)) {
      return fail(ErrorKind::NotFound, "content not found");
    }
    return fail(ErrorKind::NotFound, "revision not found");
  }
  // Every indexed snapshot is an article: the store encoded it, or loading decoded it.
  auto article = decodeSnapshot(entry->revision.Snapshot);
  if (!article) return fail(ErrorKind::StorageFailure, "revision snapshot unreadable");
  return RevisionDetail{number, entry->revision.CreatedAt, std::move(*article)};
}

}  // namespace vemra
