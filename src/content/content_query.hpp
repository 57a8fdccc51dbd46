#pragma once
// The questions readers ask of a state, as pure functions: the same for every store and for the
// answer cache. A list question is answered in normal form: the page clamped, the filters
// normalised.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "content/content.hpp"
#include "content/content_state.hpp"
#include "content/visibility.hpp"

namespace vemra::content {

struct PageQuery {
  std::size_t limit;
  std::int64_t offset;
  std::string category;  // empty: any
  std::string status;    // empty: any
  std::vector<std::string> badges;
  // Only what this viewer may see (maySee); none: every article, as the store itself sees them.
  std::optional<Viewer> viewer;
};

// A limit below 1 reads as 20 and one above 100 as 100; a negative offset as 0. A status of
// blanks stays a filter that no article matches; only the empty one filters nothing.
PageQuery pageQuery(std::int64_t limit, std::int64_t offset, std::string_view category,
                    std::string_view status, std::span<const std::string> badges);

// The words of a search in the form the index compares: split at white space and each folded for
// search; a word that folds to nothing (combining marks alone) is dropped. Error: "invalid query"
// (bad input) for more than kMaxSearchBytes bytes or kMaxSearchWords words.
inline constexpr std::size_t kMaxSearchBytes = 200;
inline constexpr std::size_t kMaxSearchWords = 10;
Result<std::vector<std::string>> searchWords(std::string_view query);

// Whether the article passes the question's filters and its viewer may see it (not its page).
bool matchesFilters(const PageQuery& q, const Content& item);

// Calls visit(article) for each article of the page, given every article in store order, counting
// only those that pass the filters and accept(article).
template <class Items, class Accept, class Visit>
void visitPage(const PageQuery& q, const Items& items, Accept accept, Visit visit) {
  std::int64_t skip = q.offset;
  std::size_t taken = 0;
  for (const auto& entry : items) {
    const Content& item = *entry;
    if (!matchesFilters(q, item) || !accept(item)) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    if (taken == q.limit) break;
    ++taken;
    visit(item);
  }
}

// The slug as a state is searched for it: trimmed and lower-cased. Error: "invalid slug" (bad
// input).
Result<std::string> wantedSlug(std::string_view slug);

// Calls visit(article), without copying it, for each article of the page in store order: of the
// articles whose title, summary, body or one of whose badges holds every word (each in the form
// searchWords gives), or of all when there are no words.
void visitMatching(const ContentState& state, std::span<const std::string> words,
                   const PageQuery& q, const std::function<void(const Content&)>& visit);

// A copy of the article with the slug. Errors: "invalid slug" (bad input), "content not found"
// (not found).
Result<Content> findArticle(const ContentState& state, std::string_view slug);
// Whether an article of the state has the id.
bool holdsArticle(const ContentState& state, std::uint64_t id);
// Copies of the page's articles, in store order.
std::vector<Content> listArticles(const ContentState& state, const PageQuery& q);
// The page narrowed to the articles whose title, summary, body or one of whose badges holds every
// word, each in the form searchWords gives (so the caller has checked the query).
std::vector<Content> searchArticles(const ContentState& state, std::span<const std::string> words,
                                    const PageQuery& q);

}  // namespace vemra::content
