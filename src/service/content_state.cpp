/*
 * Answers lookups and lists from one immutable set of articles, and derives the next set from it.
 * withArticle copies the vector of pointers, not the articles, so readers of the old state are
 * undisturbed. The category and badge lists are built anew on each call.
 */
#include "service/content_state.hpp"

#include <algorithm>

namespace vemra {

// search_ may be built from items_ because the class declares it later, so items_ is already
// filled; the parameter has been moved from by then.
ContentState::ContentState(std::shared_ptr<const ContentTables> tables, std::vector<Article> items,
                           std::shared_ptr<const SearchIndex> search)
    : tables_(std::move(tables)),
      items_(std::move(items)),
      search_(search ? std::move(search) : SearchIndex::of(items_)) {}

// The pointer belongs to this state: the caller must keep the state alive while using it.
const Content* ContentState::find(std::string_view slug) const {
  for (const Article& item : items_) {
    if (item->Slug == slug) return item.get();
  }
  return nullptr;
}

std::vector<Category> ContentState::categories() const {
  std::vector<Category> result;
  result.reserve(tables_->categoryOrder.size());
  for (const std::string& slug : tables_->categoryOrder) {
    // Every slug in categoryOrder must be a key of categories, as the lookup is not checked.
    result.push_back(Category{result.size() + 1, slug, tables_->categories.find(slug)->second});
  }
  return result;
}

std::vector<Badge> ContentState::badges() const {
  // Views into the tables and articles avoid copying names that turn out to be duplicates.
  std::vector<std::string_view> names(tables_->knownBadges.begin(), tables_->knownBadges.end());
  for (const Article& item : items_) {
    for (const std::string& badge : badgesOf(*item)) names.push_back(badge);
  }
  std::sort(names.begin(), names.end());
  // unique drops only adjacent repeats, hence the sort before it. Known badges a and b with an
  // article carrying b and c give a, b, c with ids 1, 2, 3.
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
  // An article with this id must exist, since the result is dereferenced unchecked.
  const auto at = std::find_if(items.begin(), items.end(),
                               [&changed](const Article& item) { return item->ID == changed.ID; });
  // Must precede the move of `changed` below, which empties it.
  auto search = search_->with(changed);
  *at = std::make_shared<const Content>(std::move(changed));
  sortArticles(items);
  // Not make_shared: the constructor that takes the index is private.
  return std::shared_ptr<const ContentState>(
      new ContentState(tables_, std::move(items), std::move(search)));
}

void sortArticles(std::vector<ContentState::Article>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const ContentState::Article& a, const ContentState::Article& b) {
                     return storeOrderBefore(*a, *b);
                   });
}

}  // namespace vemra
