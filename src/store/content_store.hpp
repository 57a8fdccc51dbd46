#pragma once
// ContentStore, the only store interface: the state readers see, the writes of authors and the
// revision history. What a write does to an article is decided by content_rules' plans, the same
// for every store; a store only finds (or locks) the stored article, plans, keeps the result and
// publishes it. Queries are answered from the state (content_query), not by the store.
//
// Safe for concurrent use from any number of threads without external synchronisation;
// everything returned is a copy or an immutable shared state. Readers never wait for a write.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/time.hpp"
#include "content/content.hpp"
#include "content/content_state.hpp"
#include "content/content_tag.hpp"

namespace vemra::store {

// One entry of a history page: {"revision", "operation", "createdAt", "title", "status",
// "actor" (left out when empty)}; the actor is who made it, empty when unknown.
struct RevisionSummary {
  std::uint64_t number = 0;
  std::string operation;
  Time createdAt;
  std::string title;
  std::string status;
  std::string actor;
};

// One revision in full: {"revision", "createdAt", "actor" (left out when empty), "content"}, the
// content being the snapshot as an article.
struct RevisionDetail {
  std::uint64_t number = 0;
  Time createdAt;
  content::Content article;
  std::string actor;
};

// The whole store at one instant: a state and exactly the revisions that led to it, oldest first.
struct StoreCopy {
  std::shared_ptr<const content::ContentState> state;
  std::vector<content::ContentRevision> history;
};

class ContentStore {
 public:
  virtual ~ContentStore() = default;

  // The state readers see now: immutable, replaced at one instant. Each state carries a version,
  // greater than the version of every state published before it. A write that was answered is in
  // every snapshot taken after the answer.
  virtual std::shared_ptr<const content::ContentState> snapshot() const = 0;

  // Writes, each recording its actor's name in the revision it appends. The actor passes the
  // owner rule (mayChange: an editor, the author, or a write without identity) or is refused; a
  // null condition is unconditional; otherwise the
  // condition is checked against the stored article's tag (articleTag) at the instant the write
  // changes it, so that nothing changed in between. Refusals change nothing. Errors: "invalid
  // content" and "content too large" (bad input), "content not found" (not found), "slug already
  // exists" (conflict), "content changed" (changed), "you can only edit your own content" (not
  // allowed); a failure to keep the change (storage failure), after which the change stays in
  // effect; "store unavailable" (unavailable) when a shared store cannot be reached, after which
  // nothing changed.

  // A new article by `author`, its slug made from the title when it gives none. Appends a
  // revision "created".
  virtual Result<content::Content> create(content::Content submitted,
                                          const content::Actor& author) = 0;
  // The stored article with the submission's slug changed as the submission says. Appends a
  // revision "updated".
  virtual Result<content::Content> update(content::Content submitted, const content::Actor& actor,
                                          const content::TagCondition& condition) = 0;
  // Removes the article, appending a revision "deleted" with its last state; its slug is free
  // again. Errors also "invalid slug" (bad input).
  virtual Status remove(std::string_view slug, const content::Actor& actor,
                        const content::TagCondition& condition) = 0;

  // Brings the article retired under the slug back with its last state, appending a revision
  // "restored": its original id unless another article holds it now. Errors also "invalid slug"
  // (bad input); "slug already exists" (conflict) while another article holds the slug; "content
  // not found" (not found) when the slug's history does not end in a deletion.
  virtual Result<content::Content> restore(std::string_view slug, const content::Actor& actor) = 0;

  // Takes the article under the slug (if any) and every revision of the slug out of the store for
  // good, as planPurge allows: afterwards the slug reads as one that never had an article, and
  // nothing of it is kept anywhere the store writes. Errors also "invalid slug" (bad input); a
  // failure to keep it (storage failure) or "store unavailable", after which nothing changed.
  virtual Status purge(std::string_view slug, const content::Actor& actor) = 0;

  // History reads. Revisions belong to an article by the slug in their snapshot, so a history
  // outlives the numeric ids reassigned on reload; they are numbered per article from 1, oldest
  // first, and a number never changes. A revision is never readable before its state.

  // One page of the article's revisions, newest first, the page clamped as pageQuery clamps it.
  // An article that exists but was never changed has an empty history. Errors: "invalid slug"
  // (bad input); "content not found" (not found) for a slug that never had an article.
  virtual Result<std::vector<RevisionSummary>> revisions(std::string_view slug, std::int64_t limit,
                                                         std::int64_t offset) const = 0;
  // Revision `number` of the article. Errors as revisions(), plus "revision not found" (not
  // found) for a number outside 1 to the size of its history.
  virtual Result<RevisionDetail> revision(std::string_view slug, std::uint64_t number) const = 0;

  // The visible state and its whole history, for a copy of the site. Every revision of an
  // article is in it; none of a later state is.
  virtual Result<StoreCopy> copy() const = 0;
};

}  // namespace vemra::store
