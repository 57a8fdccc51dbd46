#pragma once
// One state of the in-memory store: every article in store order, with the tables fixed when the
// store was built. Immutable once built and shared: readers hold it for as long as they read, and
// an accepted update makes a new state that shares every unchanged article with the old one.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/content.hpp"
#include "service/search_index.hpp"

namespace vemra {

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
  ContentState(std::shared_ptr<const ContentTables> tables, std::vector<Article> items)
      : ContentState(std::move(tables), std::move(items), nullptr) {}

  const std::vector<Article>& items() const { return items_; }
  const ContentTables& tables() const { return *tables_; }
  // The full-text index of exactly these articles.
  const SearchIndex& search() const { return *search_; }

  // The first article in store order whose slug is exactly `slug`, or null.
  const Content* find(std::string_view slug) const;
  // The category list: the table in its order, ids the 1-based positions.
  std::vector<Category> categories() const;
  // The badge list: the known badges and every badge an article carries now, ascending.
  std::vector<Badge> badges() const;

  // This state with `changed` in place of the article with its id, re-sorted into store order.
  std::shared_ptr<const ContentState> withArticle(Content changed) const;

 private:
  // A null index is built from the articles.
  ContentState(std::shared_ptr<const ContentTables> tables, std::vector<Article> items,
               std::shared_ptr<const SearchIndex> search);

  std::shared_ptr<const ContentTables> tables_;
  std::vector<Article> items_;
  std::shared_ptr<const SearchIndex> search_;
};

// Sorts articles into store order, as sortContent does.
void sortArticles(std::vector<ContentState::Article>& items);

}  // namespace vemra
