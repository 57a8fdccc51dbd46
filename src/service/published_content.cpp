#include "service/published_content.hpp"

#include <algorithm>

#include "platform/text.hpp"
#include "service/content_query.hpp"

namespace vemra {

Result<std::vector<Content>> PublishedContent::List(std::int64_t limit, std::int64_t offset,
                                                    std::string_view category,
                                                    std::string_view status,
                                                    std::span<const std::string> badges) const {
  const PageQuery q = pageQuery(limit, offset, category, status, badges);
  const auto state = visible();
  std::vector<Content> result;
  visitPage(q, state->items(), [&](const Content& item) {
    if (result.empty()) result.reserve(std::min(q.limit, state->items().size()));
    result.push_back(cloneContent(item));
  });
  return result;
}

Result<std::vector<Category>> PublishedContent::ListCategories() const {
  return visible()->categories();
}

Result<std::vector<Badge>> PublishedContent::ListBadges() const { return visible()->badges(); }

Result<Content> PublishedContent::Get(std::string_view slug) const {
  const std::string wanted = text::trimLower(slug);
  if (!validSlug(wanted)) return fail(ErrorKind::BadInput, "invalid slug");
  const auto state = visible();
  if (const Content* item = state->find(wanted)) return cloneContent(*item);
  return fail(ErrorKind::NotFound, "content not found");
}

void PublishedContent::publish(std::shared_ptr<const ContentState> state) {
  const auto change = [&] {
    const std::lock_guard lock(visibleMu_);
    visible_.swap(state);
  };
  if (const auto listener = listener_.lock()) {
    listener->whileChanging(change);
  } else {
    change();
  }
}

}  // namespace vemra
