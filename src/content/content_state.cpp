#include "content/content_state.hpp"

#include <algorithm>

namespace vemra::content {

ContentState::ContentState(std::shared_ptr<const ContentTables> tables, std::vector<Article> items)
    : tables_(std::move(tables)),
      items_(std::move(items)),
      search_(SearchIndex::of(items_)),
      slugNumbers_(SlugNumbers::of(items_)) {
  for (const Article& item : items_) lastID_ = std::max(lastID_, item->id);
}

const Content* ContentState::find(std::string_view slug) const {
  for (const Article& item : items_) {
    if (item->slug == slug) return item.get();
  }
  return nullptr;
}

std::vector<Category> ContentState::categories() const {
  std::vector<Category> result;
  result.reserve(tables_->categoryOrder.size());
  for (const std::string& slug : tables_->categoryOrder) {
    result.push_back(Category{result.size() + 1, slug, tables_->categories.find(slug)->second});
  }
  return result;
}

std::vector<Badge> ContentState::badges() const {
  std::vector<std::string_view> names(tables_->knownBadges.begin(), tables_->knownBadges.end());
  for (const Article& item : items_) {
    for (const std::string& badge : badgesOf(*item)) names.push_back(badge);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<Badge> result;
  result.reserve(names.size());
  for (const std::string_view name : names) {
    result.push_back(Badge{result.size() + 1, std::string(name)});
  }
  return result;
}

std::shared_ptr<const ContentState> ContentState::withArticle(Content changed) const {
  std::vector<Article> items = items_;
  const auto at = std::find_if(items.begin(), items.end(),
                               [&changed](const Article& item) { return item->id == changed.id; });
  auto search = search_->with(changed);
  SlugNumbers numbers = slugNumbers_.with(changed.slug);
  *at = std::make_shared<const Content>(std::move(changed));
  sortArticles(items);
  // Not make_shared: the constructor that carries the index over is private.
  return std::shared_ptr<const ContentState>(
      new ContentState(*this, std::move(items), std::move(search), std::move(numbers), lastID_));
}

std::shared_ptr<const ContentState> ContentState::withNewArticle(Content added) const {
  const std::uint64_t lastID = std::max(lastID_, added.id);
  auto search = search_->with(added);
  SlugNumbers numbers = slugNumbers_.with(added.slug);
  auto article = std::make_shared<const Content>(std::move(added));
  std::vector<Article> items;
  items.reserve(items_.size() + 1);
  // Inserted at its place rather than re-sorted: the others keep their order.
  const auto at =
      std::upper_bound(items_.begin(), items_.end(), article,
                       [](const Article& a, const Article& b) { return storeOrderBefore(*a, *b); });
  items.insert(items.end(), items_.begin(), at);
  items.push_back(std::move(article));
  items.insert(items.end(), at, items_.end());
  return std::shared_ptr<const ContentState>(
      new ContentState(*this, std::move(items), std::move(search), std::move(numbers), lastID));
}

std::shared_ptr<const ContentState> ContentState::without(std::uint64_t id) const {
  std::vector<Article> items;
  items.reserve(items_.size());
  for (const Article& item : items_) {
    if (item->id != id) items.push_back(item);
  }
  return std::shared_ptr<const ContentState>(
      new ContentState(*this, std::move(items), search_->without(id), slugNumbers_, lastID_));
}

void sortArticles(std::vector<ContentState::Article>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const ContentState::Article& a, const ContentState::Article& b) {
                     return storeOrderBefore(*a, *b);
                   });
}

}  // namespace vemra::content
