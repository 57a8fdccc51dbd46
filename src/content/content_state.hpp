#pragma once
// One state of the in-memory store: every article in store order, with the tables fixed when the
// store was built. Immutable once built and shared: readers hold it for as long as they read, and
// an accepted update makes a new state that shares every unchanged article with the old one.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/content.hpp"
#include "content/search_index.hpp"
#include "content/slug_numbers.hpp"

namespace vemra::content {

// What never changes after the store is built.
struct ContentTables {
  std::map<std::string, std::string> categories;  // category slug to display name
  std::vector<std::string> categoryOrder;         // the order of the category list
  std::vector<std::string> knownBadges;           // the badges known at construction, ascending
};

class ContentState {
 public:
  using Article = std::shared_ptr<const Content>;

  // The articles must be in store order; their search index is built here.
  ContentState(std::shared_ptr<const ContentTables> tables, std::vector<Article> items);

  const std::vector<Article>& items() const { return items_; }
  const ContentTables& tables() const { return *tables_; }
  // The full-text index of exactly these articles.
  const SearchIndex& search() const { return *search_; }

  // The highest number a slug made from `base` has been given (see SlugNumbers).
  std::uint64_t lastSlugNumber(std::string_view base) const { return slugNumbers_.last(base); }

  // The first article in store order whose slug is exactly `slug`, or null.
  const Content* find(std::string_view slug) const;
  // The category list: the table in its order, ids the 1-based positions.
  std::vector<Category> categories() const;
  // The badge list: the known badges and every badge an article carries now, ascending.
  std::vector<Badge> badges() const;

  // The id a new article gets: one past every id this store has given out, so that a retired
  // article's id (and its revisions) never passes to another.
  std::uint64_t nextID() const { return lastID_ + 1; }
  // Which state this is: 1 for a state built from articles, one more than its origin's for a
  // state derived from another, so that of two states of one store the later is the greater.
  std::uint64_t version() const { return version_; }

  // This state with `changed` in place of the article with its id, moved to its place in store
  // order.
  std::shared_ptr<const ContentState> withArticle(Content changed) const;
  // This state with `added`, whose id must be new, in its place in store order.
  std::shared_ptr<const ContentState> withNewArticle(Content added) const;
  // This state without the article with id `id`.
  std::shared_ptr<const ContentState> without(std::uint64_t id) const;

 private:
  // The index, the slug numbers and the last id are carried over from `origin`, the state this
  // one was made from.
  ContentState(const ContentState& origin, std::vector<Article> items,
               std::shared_ptr<const SearchIndex> search, SlugNumbers slugNumbers,
               std::uint64_t lastID)
      : tables_(origin.tables_),
        items_(std::move(items)),
        search_(std::move(search)),
        slugNumbers_(std::move(slugNumbers)),
        lastID_(lastID),
        version_(origin.version_ + 1) {}

  std::shared_ptr<const ContentTables> tables_;
  std::vector<Article> items_;
  std::shared_ptr<const SearchIndex> search_;
  SlugNumbers slugNumbers_;
  std::uint64_t lastID_ = 0;
  std::uint64_t version_ = 1;
};

}  // namespace vemra::content
