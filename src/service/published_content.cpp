/*
 * Answers lists, searches and lookups from the state visible at the moment of the call, handing
 * out copies of articles. Each query holds its own reference to that state, so a publish in the
 * meantime neither changes nor frees what it is reading.
 */
#include "service/published_content.hpp"

#include <algorithm>
#include <functional>

#include "platform/text.hpp"
#include "service/content_query.hpp"

namespace vemra {
namespace {

// Copies of the page's articles that pass accept(article) as well as the filters.
template <class Accept>
std::vector<Content> pageOf(const ContentState& state, const PageQuery& q, Accept accept) {
  std::vector<Content> result;
  visitPage(q, state.items(), accept, [&](const Content& item) {
    // Reserves at the first hit, so an empty page allocates nothing, and never beyond the number
    // of articles: a limit of 1000 over 30 articles reserves 30.
    if (result.empty()) result.reserve(std::min(q.limit, state.items().size()));
    result.push_back(cloneContent(item));
  });
  return result;
}

}  // namespace

Result<std::vector<Content>> PublishedContent::List(std::int64_t limit, std::int64_t offset,
                                                    std::string_view category,
                                                    std::string_view status,
                                                    std::span<const std::string> badges) const {
  return pageOf(*visible(), pageQuery(limit, offset, category, status, badges),
                [](const Content&) { return true; });
}

Result<std::vector<Content>> PublishedContent::Search(std::span<const std::string> words,
                                                      std::int64_t limit, std::int64_t offset,
                                                      std::string_view category,
                                                      std::string_view status,
                                                      std::span<const std::string> badges) const {
  // One state for both steps, so the ids found by the index belong to the articles being paged.
  const auto state = visible();
  const SearchIndex::Ids found = state->search().matching(words);
  return pageOf(*state, pageQuery(limit, offset, category, status, badges),
                [&found](const Content& item) {
                  // Relies on the ids being in ascending order.
                  return std::binary_search(found.begin(), found.end(), item.ID);
                });
}

Result<std::vector<Category>> PublishedContent::ListCategories() const {
  return visible()->categories();
}

Result<std::vector<Badge>> PublishedContent::ListBadges() const { return visible()->badges(); }

Result<Content> PublishedContent::Get(std::string_view slug) const {
  const auto wanted = wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  const auto state = visible();
  if (const Content* item = state->find(*wanted)) return cloneContent(*item);
  return fail(ErrorKind::NotFound, "content not found");
}

Result<std::string> PublishedContent::wantedSlug(std::string_view slug) {
  // Trimmed and lowercased before the check, so " My-Post " is looked up as "my-post".
  std::string wanted = text::trimLower(slug);
  if (!validSlug(wanted)) return fail(ErrorKind::BadInput, "invalid slug");
  return wanted;
}

void PublishedContent::publish(std::shared_ptr<const ContentState> state,
                               std::span<const IndexedRevisionPtr> revisions) {
  // Made first, and the revisions revealed all or none, so that a failed allocation publishes
  // nothing; once they are readable, nothing left can fail.
  const std::function<void()> show = [&] {
    // Swapping leaves the old state in the parameter, so if this was its last reference it is
    // freed after the lock is released.
    const std::lock_guard lock(visibleMu_);
    visible_.swap(state);
  };
  revealRevisions(revisions);
  // A listener that no longer exists is passed over, and the state is shown directly.
  if (const auto listener = listener_.lock()) {
    listener->whileChanging(show);
  } else {
    show();
  }
}

}  // namespace vemra
