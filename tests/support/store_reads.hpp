#pragma once
// The reads the tests make of a store, each answered from the store's snapshot at the moment of
// asking by the query functions, and returned as a Result so that a test reads a page as it reads
// an article.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "content/content_query.hpp"
#include "store/content_store.hpp"
#include "support/layers.hpp"

namespace vemra::testing {

inline Result<std::vector<Content>> listed(const ContentStore& store, std::int64_t limit,
                                           std::int64_t offset, std::string_view category,
                                           std::string_view status,
                                           std::span<const std::string> badges) {
  return listArticles(*store.snapshot(), pageQuery(limit, offset, category, status, badges));
}

inline Result<std::vector<Content>> searched(const ContentStore& store,
                                             std::span<const std::string> words, std::int64_t limit,
                                             std::int64_t offset, std::string_view category,
                                             std::string_view status,
                                             std::span<const std::string> badges) {
  return searchArticles(*store.snapshot(), words,
                        pageQuery(limit, offset, category, status, badges));
}

// The stored article `slug` (which must be there) with `title` in place of its own: an edit to
// submit.
inline Content titled(const ContentStore& store, const std::string& slug,
                      const std::string& title) {
  Content c = findArticle(*store.snapshot(), slug).value();
  c.title = title;
  return c;
}

inline Result<std::vector<Category>> listedCategories(const ContentStore& store) {
  return store.snapshot()->categories();
}

inline Result<std::vector<Badge>> listedBadges(const ContentStore& store) {
  return store.snapshot()->badges();
}

}  // namespace vemra::testing
