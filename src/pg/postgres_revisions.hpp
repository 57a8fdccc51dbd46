#pragma once
// The revision sequence in the database: how an update appends its revision, and how an instance
// reads the ones after the last it has applied. Writers append under an advisory lock held from
// drawing the sequence number to their commit, so numbers become visible in ascending order:
// a reader that has seen revision N will never later find one below N.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "content/content.hpp"
#include "pg/postgres_connection.hpp"

namespace vemra::pg {

// The notification channel that wakes followers after a commit.
inline constexpr const char* kRevisionChannel = "vemra_revisions";

// One revision with its place in the sequence.
struct StoredRevision {
  std::uint64_t sequence = 0;
  content::ContentRevision revision;
  // The article's content-file form after the revision; empty for history taken over from a
  // content file.
  std::string record;
  // The article's slug as the revision was kept; empty for history taken over from a content file.
  std::string slug{};
};

// Appends a revision of the article `slug`, whose content-file form is now `record`, and notifies
// the followers, whom the server tells at commit. Runs inside the caller's transaction, which then
// holds the lock until it ends: append as the last step before the commit. The new revision's
// sequence number.
Result<std::uint64_t> appendRevision(Connection& conn, const content::ContentRevision& revision,
                                     const std::string& slug, const std::string& record);

// Takes the revision lock for the rest of the caller's transaction (again, when it holds it).
Status lockRevisions(Connection& conn);

// The revisions after `sequence`, oldest first, at most `limit` of them.
Result<std::vector<StoredRevision>> revisionsSince(Connection& conn, std::uint64_t sequence,
                                                   std::size_t limit);

}  // namespace vemra::pg
