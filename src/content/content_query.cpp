/*
 * Answers list, search and single-article questions from a state it does not change. A raw request
 * is first put in normal form by pageQuery and searchWords. The list functions then go through
 * visitMatching, which narrows by words when there are some and leaves filters and page counting
 * to visitPage. The filters are compared exactly, so they have to be normalised before they get
 * here.
 */
#include "content/content_query.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace vemra::content {
namespace {

// Copies of the page's articles.
std::vector<Content> pageOf(const ContentState& state, std::span<const std::string> words,
                            const PageQuery& q) {
  std::vector<Content> result;
  visitMatching(state, words, q, [&](const Content& item) {
    // Reserved at the first hit, so an empty page allocates nothing; a limit of 100 over 7
    // articles reserves 7.
    if (result.empty()) result.reserve(std::min(q.limit, state.items().size()));
    result.push_back(cloneContent(item));
  });
  return result;
}

}  // namespace

PageQuery pageQuery(std::int64_t limit, std::int64_t offset, std::string_view category,
                    std::string_view status, std::span<const std::string> badges) {
  // The bounds come before the cast to size_t below, which would turn a negative limit into a huge
  // one.
  if (limit < 1) limit = 20;
  if (limit > 100) limit = 100;
  if (offset < 0) offset = 0;
  // The viewer starts unset, which skips the maySee check: a caller answering for one reader sets
  // it afterwards.
  return PageQuery{static_cast<std::size_t>(limit),
                   offset,
                   normalizeCategory(category),
                   text::trim(status).empty() ? std::string(status) : normalizeStatus(status),
                   normalizeBadges(badges),
                   std::nullopt};
}

Result<std::vector<std::string>> searchWords(std::string_view query) {
  if (query.size() > kMaxSearchBytes) return fail(ErrorKind::BadInput, "invalid query");
  const std::vector<std::string_view> split = text::words(query);
  // Counted before folding, so a word that folds to nothing still uses up one of the ten.
  if (split.size() > kMaxSearchWords) return fail(ErrorKind::BadInput, "invalid query");
  std::vector<std::string> folded;
  folded.reserve(split.size());
  for (const std::string_view word : split) {
    if (std::string f = text::searchFold(word); !f.empty()) folded.push_back(std::move(f));
  }
  // May be empty, and visitMatching takes an empty list as no narrowing at all.
  return folded;
}

bool matchesFilters(const PageQuery& q, const Content& item) {
  if (q.viewer && !maySee(item, *q.viewer)) return false;
  if (!q.category.empty() && item.category != q.category) return false;
  if (!q.status.empty() && item.status != q.status) return false;
  // Stored badge lists are sorted.
  const auto have = badgesOf(item);
  // An article needs every badge asked for; with none asked for, all_of is true and it passes.
  return std::all_of(q.badges.begin(), q.badges.end(), [have](const std::string& badge) {
    return std::binary_search(have.begin(), have.end(), badge);
  });
}

Result<std::string> wantedSlug(std::string_view slug) {
  std::string wanted = text::trimLower(slug);
  if (!validSlug(wanted)) return fail(ErrorKind::BadInput, "invalid slug");
  return wanted;
}

Result<Content> findArticle(const ContentState& state, std::string_view slug) {
  const auto wanted = wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  // Copied because the pointer leads into the state, which the result may outlive.
  if (const Content* item = state.find(*wanted)) return cloneContent(*item);
  return fail(ErrorKind::NotFound, "content not found");
}

void visitMatching(const ContentState& state, std::span<const std::string> words,
                   const PageQuery& q, const std::function<void(const Content&)>& visit) {
  if (words.empty())
    return visitPage(
        q, state.items(), [](const Content&) { return true; }, visit);
  const SearchIndex::Ids found = state.search().matching(words);
  visitPage(
      q, state.items(),
      [&found](const Content& item) {
        // The binary search relies on the index giving its ids in ascending order.
        return std::binary_search(found.begin(), found.end(), item.id);
      },
      visit);
}

bool holdsArticle(const ContentState& state, std::uint64_t id) {
  return std::any_of(state.items().begin(), state.items().end(),
                     [id](const ContentState::Article& a) { return a->id == id; });
}

std::vector<Content> listArticles(const ContentState& state, const PageQuery& q) {
  return pageOf(state, {}, q);
}

std::vector<Content> searchArticles(const ContentState& state, std::span<const std::string> words,
                                    const PageQuery& q) {
  return pageOf(state, words, q);
}

}  // namespace vemra::content
