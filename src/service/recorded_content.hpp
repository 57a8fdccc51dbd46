#pragma once
// RecordedContent, the reading half of a store that keeps its revision history in memory beside
// its state: every revision a published state added becomes readable just before that state, so
// a revision is never readable before its state, and history pages are answered from memory.
// Safe for concurrent use from any number of threads.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "service/content_state.hpp"
#include "service/published_content.hpp"
#include "service/revision_history.hpp"
#include "service/revision_index.hpp"

namespace vemra {

class RecordedContent : public PublishedContent, public IRevisionHistory {
 public:
  Result<std::vector<RevisionSummary>> ListRevisions(std::string_view slug, std::int64_t limit,
                                                     std::int64_t offset) const override;
  Result<RevisionDetail> GetRevision(std::string_view slug, std::uint64_t number) const override;

 protected:
  // `history`: the revisions that led to `initial`, oldest first.
  RecordedContent(std::shared_ptr<const ContentState> initial,
                  std::span<const IndexedRevisionPtr> history);

 private:
  void revealRevisions(std::span<const IndexedRevisionPtr> revisions) final;

  RevisionIndex history_;
};

}  // namespace vemra
