#pragma once
// The encoded-answer cache over a store: it answers an article and a page, encoded once, from the
// store's snapshot, and holds each answer by normalised question for as long as the snapshot it
// was made from is the newest it has seen (AnswerCache), so a reader never sees an older state
// after a newer one. Safe for concurrent use.
//
// Each body is immutable once handed out and is exactly the encoding of what findArticle or
// listArticles / searchArticles answer from the snapshot: compact JSON ended by a line feed (an
// empty badge list written as null), its compressed forms made once, beside it; an article's body
// carries its tag (articleTagOf). A null body means an article holds a time that cannot be
// encoded. Answers for viewers who see private work (an author, an editor) are encoded afresh and
// never held; anonymous ones are held by the state's version and its visibility epoch.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "content/visibility.hpp"
#include "http/coded_body.hpp"
#include "store/content_store.hpp"
#include "web/answer_cache.hpp"

namespace vemra::web {

class ContentCache {
 public:
  using Text = std::shared_ptr<const http::CodedBody>;

  struct Budget {
    std::size_t bytes;
    std::size_t entries;
  };
  // Enough for every page and article a site's readers ask for in between two updates.
  static constexpr Budget kDefaultBudget{4 * 1024 * 1024, 4096};
  // Holds nothing: every answer is encoded afresh.
  static constexpr Budget kNoBudget{0, 0};

  // `store` must outlive the cache.
  explicit ContentCache(const store::ContentStore& store, Budget budget = kDefaultBudget)
      : store_(store), answers_(budget.bytes, budget.entries) {}

  // The article object as the viewer may see it (maySee); errors as findArticle, and "content not
  // found" (not found) for an article the viewer may not see.
  Result<Text> article(std::string_view slug, const content::Viewer& viewer) const;
  // {"items": the page's articles, "limit": limit, "offset": offset}, the page echoed as asked;
  // arguments as pageQuery, and search words as searchArticles takes them (none: no search); only
  // what the viewer may see.
  Result<Text> page(std::int64_t limit, std::int64_t offset, std::string_view category,
                    std::string_view status, std::span<const std::string> badges,
                    std::span<const std::string> words, const content::Viewer& viewer) const;

 private:
  // Ends the cache key with the anonymous view of `state` at the viewer's instant (its
  // visibility epoch), or empties it for a viewer who sees private work: such an answer is not
  // everyone's, and is never held or handed out.
  void appendView(std::string& key, const content::ContentState& state,
                  const content::Viewer& viewer) const;

  const store::ContentStore& store_;
  mutable AnswerCache answers_;
  mutable content::VisibilityEpoch epoch_;
};

}  // namespace vemra::web
