#pragma once
// The reading half that every store holds: the state readers see, an immutable ContentState
// replaced at one instant, and the revision history in memory beside it, each revision readable
// from just before the state it belongs to, so that a revision is never readable before its
// state. The store decides when a new state is published; readers never wait for a write or a
// query.
//
// Safe for concurrent use: the lock is held only to copy or replace the pointer; publish() is
// called by one thread at a time.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "content/content_state.hpp"
#include "store/content_store.hpp"
#include "store/revision_index.hpp"

namespace vemra::store {

class PublishedState {
 public:
  // `history`: the revisions that led to `initial`, oldest first.
  PublishedState(std::shared_ptr<const content::ContentState> initial,
                 std::span<const IndexedRevisionPtr> history);

  // The state readers see now.
  std::shared_ptr<const content::ContentState> snapshot() const {
    const std::lock_guard lock(mu_);
    return visible_;
  }
  // Makes the revisions readable and then `state` the visible one. Called in the order the states
  // were made. All or nothing: when it throws (a failed allocation), nothing was published.
  void publish(std::shared_ptr<const content::ContentState> state,
               std::span<const IndexedRevisionPtr> revisions);
  // Drops every revision of the slug, then makes `state`, which no longer holds its article, the
  // visible one, and answers how many revisions went. Expects every revision added to be
  // published.
  std::size_t purge(std::string_view slug, std::shared_ptr<const content::ContentState> state);

  // As ContentStore's history reads.
  Result<std::vector<RevisionSummary>> revisions(std::string_view slug, std::int64_t limit,
                                                 std::int64_t offset) const;
  Result<RevisionDetail> revision(std::string_view slug, std::uint64_t number) const;
  // Every revision of the slug, newest first.
  std::vector<IndexedRevisionPtr> history(std::string_view slug) const {
    return history_.page(slug, history_.count(slug), 0).entries;
  }
  // As ContentStore's.
  Result<StoreCopy> copy() const;

 private:
  mutable std::mutex mu_;
  std::shared_ptr<const content::ContentState> visible_;
  // How many revisions led to visible_: the history may already hold those of the next state.
  std::size_t visibleRevisions_ = 0;
  RevisionIndex history_;
};

}  // namespace vemra::store
