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
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/time.hpp"
#include "content/visibility.hpp"
#include "http/coded_body.hpp"
#include "store/content_store.hpp"
#include "web/answer_cache.hpp"
#include "web/dated_documents.hpp"

namespace vemra::web {

// The generation of `state` that its answers depend on.
Generation generationOf(const content::ContentState& state);

class ContentCache {
 public:
  using Text = std::shared_ptr<const http::CodedBody>;

  using Budget = AnswerCache::Budget;
  // Enough for every page and article a site's readers ask for in between two updates, and for
  // a few of the largest articles (a fully escaped 1 MiB body) and the pages that list them.
  static constexpr Budget kDefaultBudget{4 * 1024 * 1024, 64 * 1024 * 1024, 4096};
  // Holds nothing: every answer is encoded afresh.
  static constexpr Budget kNoBudget{0, 0, 0};

  // `store` must outlive the cache.
  explicit ContentCache(const store::ContentStore& store, Budget budget = kDefaultBudget)
      : store_(store), answers_(budget), documents_(budget.entries > 0) {}

  // The article object as the viewer may see it (maySee); errors as findArticle, and "content not
  // found" (not found) for an article the viewer may not see.
  Result<Text> article(std::string_view slug, const content::Viewer& viewer) const;
  // The article object with its body's HTML as "bodyHtml" right after "body", carrying the tag of
  // the article object itself; errors as article.
  Result<Text> renderedArticle(std::string_view slug, const content::Viewer& viewer) const;
  // The same from `state`, a snapshot of the store.
  Result<Text> renderedArticle(const content::ContentState& state, std::string_view slug,
                               const content::Viewer& viewer) const;
  // The HTML of the body of `article`, found in `state`: rendered once per state and held beside
  // the other answers.
  Text bodyHtml(const content::ContentState& state, const content::Content& article) const;
  // {"items": the page's articles, "limit": limit, "offset": offset}, the page echoed as asked;
  // arguments as pageQuery, and search words as searchArticles takes them (none: no search).
  // Questions that answer the same articles share one held answer, whatever page they echo. Only
  // what the viewer may see.
  Result<Text> page(std::int64_t limit, std::int64_t offset, std::string_view category,
                    std::string_view status, std::span<const std::string> badges,
                    std::span<const std::string> words, const content::Viewer& viewer) const;
  // The document held for key (a feed, a sitemap: keyed by everything it depends on besides the
  // state and the anonymous view at `now`), or the one make(state) makes from the newest
  // snapshot, dated as DatedDocuments does.
  DatedDocuments::Document document(
      std::string_view key, const Time& now,
      const std::function<DatedDocuments::Made(const content::ContentState&)>& make) const;

 private:
  // Ends the cache key with the anonymous view of `state` at the viewer's instant (its
  // visibility epoch), or empties it for a viewer who sees private work: such an answer is not
  // everyone's, and is never held or handed out.
  void appendView(std::string& key, const content::ContentState& state,
                  const content::Viewer& viewer) const;

  const store::ContentStore& store_;
  mutable AnswerCache answers_;
  mutable DatedDocuments documents_;
  mutable content::VisibilityEpoch epoch_;
};

}  // namespace vemra::web
