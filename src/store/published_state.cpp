/*
 * Holds the content state that readers see together with an index of its revisions. The lock
 * guards the pair of visible state and number of visible revisions, which publish() and purge()
 * change together and copy() reads together. publish() adds to the index before it shows the
 * state, so lookups take the state first and the index second. With both at hand they tell an
 * unknown article from an unknown revision.
 */
#include "store/published_state.hpp"

#include <utility>

#include "content/content_query.hpp"

namespace vemra::store {

PublishedState::PublishedState(std::shared_ptr<const content::ContentState> initial,
                               std::span<const IndexedRevisionPtr> history)
    : visible_(std::move(initial)), visibleRevisions_(history.size()) {
  history_.add(history);
}

void PublishedState::publish(std::shared_ptr<const content::ContentState> state,
                             std::span<const IndexedRevisionPtr> revisions) {
  // The revisions are added all or none, so that a failed allocation publishes nothing; once they
  // are readable, nothing left can fail.
  history_.add(revisions);
  const std::lock_guard lock(mu_);
  // Swapped, not assigned: the old state ends up in the parameter, which outlives the lock guard,
  // so freeing a large state does not happen under the lock.
  visible_.swap(state);
  visibleRevisions_ += revisions.size();
}

std::size_t PublishedState::purge(std::string_view slug,
                                  std::shared_ptr<const content::ContentState> state) {
  // A slug without history drops 0, and the new state is shown all the same.
  const std::size_t dropped = history_.drop(slug).size();
  const std::lock_guard lock(mu_);
  visible_.swap(state);
  visibleRevisions_ -= dropped;
  return dropped;
}

Result<StoreCopy> PublishedState::copy() const {
  std::shared_ptr<const content::ContentState> state;
  std::size_t revisions = 0;
  {
    // Only the pointer and the count are taken under the lock; decoding a long history happens
    // after it is released. The count then leaves out revisions that were indexed but belong to a
    // later state.
    const std::lock_guard lock(mu_);
    state = visible_;
    revisions = visibleRevisions_;
  }
  StoreCopy copied{std::move(state), {}};
  for (const IndexedRevisionPtr& entry : history_.first(revisions)) {
    auto revision = wholeRevision(*entry);
    // One unreadable snapshot fails the whole copy, so a caller never gets a history with silent
    // gaps.
    if (!revision) return fail(ErrorKind::StorageFailure, "revision snapshot unreadable");
    copied.history.push_back(std::move(*revision));
  }
  return copied;
}

Result<std::vector<RevisionSummary>> PublishedState::revisions(std::string_view slug,
                                                               std::int64_t limit,
                                                               std::int64_t offset) const {
  const auto wanted = content::wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  const content::PageQuery q = content::pageQuery(limit, offset, {}, {}, {});
  // The state before the history: a revision is never readable before its state.
  const auto state = snapshot();
  const RevisionIndex::Page page =
      history_.page(*wanted, q.limit, static_cast<std::uint64_t>(q.offset));
  // A live article without revisions is no error and gives an empty list.
  if (page.total == 0 && !state->find(*wanted)) {
    return fail(ErrorKind::NotFound, "content not found");
  }
  std::vector<RevisionSummary> result;
  result.reserve(page.entries.size());
  // Numbers count down from the newest: with 12 revisions and an offset of 5, the first entry is
  // number 7 and the next 6.
  std::uint64_t number = page.total - static_cast<std::uint64_t>(q.offset);
  for (const IndexedRevisionPtr& entry : page.entries) {
    result.push_back(RevisionSummary{number--, entry->revision.operation, entry->revision.createdAt,
                                     entry->title, entry->status, entry->revision.actor});
  }
  return result;
}

Result<RevisionDetail> PublishedState::revision(std::string_view slug, std::uint64_t number) const {
  const auto wanted = content::wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  const auto state = snapshot();
  const IndexedRevisionPtr entry = history_.at(*wanted, number);
  if (!entry) {
    // A deleted article that still has its history is known, so a number it lacks gives "revision
    // not found".
    if (history_.count(*wanted) == 0 && !state->find(*wanted)) {
      return fail(ErrorKind::NotFound, "content not found");
    }
    return fail(ErrorKind::NotFound, "revision not found");
  }
  // Every indexed snapshot is an article: the store encoded it, or loading decoded it.
  auto article = snapshotArticle(*entry);
  if (!article) return fail(ErrorKind::StorageFailure, "revision snapshot unreadable");
  return RevisionDetail{number, entry->revision.createdAt, std::move(*article),
                        entry->revision.actor};
}

}  // namespace vemra::store
