#pragma once
// The store interface of the HTTP layer. Implementations are safe for concurrent use from any
// number of threads without external synchronisation; everything they return is a copy.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coded_body.hpp"
#include "platform/error.hpp"
#include "service/content.hpp"
#include "service/content_tag.hpp"

namespace vemra {

class IContentService {
 public:
  virtual ~IContentService() = default;
  // Errors: "invalid slug" (bad input), "content not found" (not found).
  virtual Result<Content> Get(std::string_view slug) const = 0;
  // One page in store order matching the filters; the store clamps the page and normalises the
  // filters.
  virtual Result<std::vector<Content>> List(std::int64_t limit, std::int64_t offset,
                                            std::string_view category, std::string_view status,
                                            std::span<const std::string> badges) const = 0;
  virtual Result<std::vector<Badge>> ListBadges() const = 0;
  virtual Result<std::vector<Category>> ListCategories() const = 0;
  // Updates without the owner rule. Errors: "invalid content" and "content too large" (bad
  // input), "content not found" (not found), and a failure to keep the change (storage failure),
  // after which the change stays in effect.
  virtual Result<Content> Update(Content c) = 0;
};

// The optional capability of a store that applies the owner rule; the edit endpoint looks for it
// at run time.
class IUpdateAs {
 public:
  virtual ~IUpdateAs() = default;
  // Errors as Update, plus "you can only edit your own content" (not allowed) when actor is not
  // the author.
  virtual Result<Content> UpdateAs(Content c, std::string_view actor) = 0;
};

// The optional capability of a store in which authors write and retire articles and never
// overwrite each other's changes unseen; the endpoints look for it at run time. Every operation
// applies the owner rule to a non-empty actor, and checks `condition` against the stored
// article's tag (articleTag) at the instant it changes it, so that nothing changed in between.
// Refusals change nothing. Errors besides Update's: "slug already exists" (conflict), "content
// changed" (changed) and "you can only edit your own content" (not allowed).
class IAuthoring {
 public:
  virtual ~IAuthoring() = default;
  // A new article by `author` from a submission as Update's, its slug made from the title when
  // it gives none. Appends a revision "created".
  virtual Result<Content> Create(Content c, std::string_view author) = 0;
  // UpdateAs under `condition`.
  virtual Result<Content> UpdateIf(Content c, std::string_view actor,
                                   const TagCondition& condition) = 0;
  // Removes the article, appending a revision "deleted" with its last state; its slug is free
  // again. Errors: "invalid slug" (bad input), "content not found" (not found).
  virtual Status Delete(std::string_view slug, std::string_view actor,
                        const TagCondition& condition) = 0;
};

// The optional capability of a store that searches its articles' text; the answer cache looks for
// it at run time.
class ISearchContent {
 public:
  virtual ~ISearchContent() = default;
  // List, narrowed to the articles whose title, summary, body or one of whose badges holds every
  // word, each in the form searchWords gives (so the caller has checked the query).
  virtual Result<std::vector<Content>> Search(std::span<const std::string> words,
                                              std::int64_t limit, std::int64_t offset,
                                              std::string_view category, std::string_view status,
                                              std::span<const std::string> badges) const = 0;
};

// Reply bodies already encoded as compact JSON and ended by a line feed, so that a reader need not
// copy, encode or compress the articles on every request. Each body is immutable once handed out
// and is exactly the encoding of what the store's Get or List answer at that moment (an empty
// badge list written as null); its compressed forms are made once, beside it, and an article's
// body carries its tag (articleTagOf). A null body means an article holds a time that cannot be
// encoded.
class IEncodedContent {
 public:
  using Text = std::shared_ptr<const http::CodedBody>;

  virtual ~IEncodedContent() = default;
  // The article object; errors as Get.
  virtual Result<Text> GetJson(std::string_view slug) const = 0;
  // {"items": the page's articles, "limit": limit, "offset": offset}, the page echoed as asked;
  // arguments as List, and search words as ISearchContent takes
  // them (none: no search). Searching a store without that capability fails with "search
  // unavailable" (storage failure).
  virtual Result<Text> ListJson(std::int64_t limit, std::int64_t offset, std::string_view category,
                                std::string_view status, std::span<const std::string> badges,
                                std::span<const std::string> words) const = 0;
};

// Told by a store of every change of the state its readers see, at the instant it happens, so
// that what it derives from that state (encoded answers) never outlives it.
class IStateListener {
 public:
  virtual ~IStateListener() = default;
  // Runs `change`, which makes the new state visible, exactly once, on the calling thread.
  virtual void whileChanging(const std::function<void()>& change) = 0;
};

}  // namespace vemra
