/*
 * Answers queries over one fixed list of articles and derives the next state from it. Each
 * deriving method copies the list of article pointers, applies one change there, gets the matching
 * search index and slug numbers, and passes them all to the private constructor. The state it
 * starts from is never written to, so readers holding it see no change.
 */
#include "content/content_state.hpp"

#include <algorithm>

namespace vemra::content {

// The index and the slug numbers are built from the member `items_`, not from the parameter, which
// has been moved from by then. This relies on `items_` being declared before them.
ContentState::ContentState(std::shared_ptr<const ContentTables> tables, std::vector<Article> items)
    : tables_(std::move(tables)),
      items_(std::move(items)),
      search_(SearchIndex::of(items_)),
      slugNumbers_(SlugNumbers::of(items_)) {
  // Takes the maximum because store order is not assumed to follow ids. With no articles it stays
  // 0, so the first id given is 1.
  for (const Article& item : items_) lastID_ = std::max(lastID_, item->id);
}

// The pointer belongs to this state's list, so the caller must keep the state alive while using
// it.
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
    // Each slug in the order must be a key of the table, as the result of the lookup is used
    // unchecked. The size is read before the push, so the first id is 1.
    result.push_back(Category{result.size() + 1, slug, tables_->categories.find(slug)->second});
  }
  return result;
}

std::vector<Badge> ContentState::badges() const {
  std::vector<std::string_view> names(tables_->knownBadges.begin(), tables_->knownBadges.end());
  for (const Article& item : items_) {
    for (const std::string& badge : badgesOf(*item)) names.push_back(badge);
  }
  // Sorting comes first because `unique` only drops neighbouring duplicates. Ids are positions in
  // the result, so a badge's id can shift when another appears or goes.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<Badge> result;
  result.reserve(names.size());
  for (const std::string_view name : names) {
    result.push_back(Badge{result.size() + 1, std::string(name)});
  }
  return result;
}

namespace {

// `rest`, in store order, with `article` put in its place: moving pointers, comparing a few
// dozen articles, so that a change costs the same in a catalogue of any size.
std::vector<ContentState::Article> placed(std::vector<ContentState::Article> rest,
                                          ContentState::Article article) {
  // `rest` must already be sorted. An article that ties with others goes after them.
  const auto at =
      std::upper_bound(rest.begin(), rest.end(), article,
                       [](const ContentState::Article& a, const ContentState::Article& b) {
                         return storeOrderBefore(*a, *b);
                       });
  rest.insert(at, std::move(article));
  return rest;
}

}  // namespace

std::shared_ptr<const ContentState> ContentState::withArticle(Content changed) const {
  std::vector<Article> rest;
  rest.reserve(items_.size());
  for (const Article& item : items_) {
    if (item->id != changed.id) rest.push_back(item);
  }
  // The index and the slug numbers read `changed`, so both are made before it is moved into the
  // list.
  auto search = search_->with(changed);
  SlugNumbers numbers = slugNumbers_.with(changed.slug);
  auto items = placed(std::move(rest), std::make_shared<const Content>(std::move(changed)));
  // Not make_shared: the constructor that carries the index over is private.
  return std::shared_ptr<const ContentState>(
      new ContentState(*this, std::move(items), std::move(search), std::move(numbers), lastID_));
}

std::shared_ptr<const ContentState> ContentState::withNewArticle(Content added) const {
  // Read before `added` is moved away. With a last id of 7, adding id 9 makes it 9 and the next
  // one given 10.
  const std::uint64_t lastID = std::max(lastID_, added.id);
  auto search = search_->with(added);
  SlugNumbers numbers = slugNumbers_.with(added.slug);
  std::vector<Article> rest;
  // Room for one more, so that the insertion does not reallocate.
  rest.reserve(items_.size() + 1);
  rest.assign(items_.begin(), items_.end());
  auto items = placed(std::move(rest), std::make_shared<const Content>(std::move(added)));
  return std::shared_ptr<const ContentState>(
      new ContentState(*this, std::move(items), std::move(search), std::move(numbers), lastID));
}

std::shared_ptr<const ContentState> ContentState::without(std::uint64_t id) const {
  std::vector<Article> items;
  items.reserve(items_.size());
  for (const Article& item : items_) {
    if (item->id != id) items.push_back(item);
  }
  // The last id and the slug numbers pass on unchanged: after removing id 9 as the highest, the
  // next is still 10. An unknown id still gives a new state, with the same articles.
  return std::shared_ptr<const ContentState>(
      new ContentState(*this, std::move(items), search_->without(id), slugNumbers_, lastID_));
}

}  // namespace vemra::content
