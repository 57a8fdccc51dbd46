#pragma once
// The optional capability of a store that lets readers see an article's revision history; the
// revision endpoints look for it at run time. Revisions belong to an article by the slug in their
// snapshot, so a history outlives the numeric ids reassigned on reload. They are numbered per
// article from 1, oldest first, and a number never changes. Implementations are safe for
// concurrent use; everything they return is a copy.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/time.hpp"
#include "service/content.hpp"

namespace vemra {

// One entry of a history page: {"revision", "operation", "createdAt", "title", "status"}.
struct RevisionSummary {
  std::uint64_t Number = 0;
  std::string Operation;
  Time CreatedAt;
  std::string Title;
  std::string Status;
};

// One revision in full: {"revision", "createdAt", "content"}, the content being the snapshot as
// an article.
struct RevisionDetail {
  std::uint64_t Number = 0;
  Time CreatedAt;
  Content Article;
};

class IRevisionHistory {
 public:
  virtual ~IRevisionHistory() = default;
  // One page of the article's revisions, newest first; the page is clamped as List clamps it.
  // An article that exists but was never changed has an empty history. Errors: "invalid slug"
  // (bad input); "content not found" (not found) for a slug that never had an article.
  virtual Result<std::vector<RevisionSummary>> ListRevisions(std::string_view slug,
                                                             std::int64_t limit,
                                                             std::int64_t offset) const = 0;
  // Revision `number` of the article. Errors as ListRevisions, plus "revision not found" (not
  // found) for a number outside 1 to the size of its history.
  virtual Result<RevisionDetail> GetRevision(std::string_view slug, std::uint64_t number) const = 0;
};

}  // namespace vemra
