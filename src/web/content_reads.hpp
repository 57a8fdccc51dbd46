#pragma once
// The content read endpoints: one page of articles, the category list, the badge list, and one
// article by slug. Lists and single articles are read encoded, through `answers`, as the viewer
// may see them (maySee): an answer for an author or editor is marked private to that reader. The
// rest are read from the store's snapshot.

#include "store/content_store.hpp"
#include "web/content_cache.hpp"
#include "web/exchange.hpp"

namespace vemra::web {

// GET on the article list.
void listArticles(Exchange& x, const ContentCache& answers, const content::Viewer& viewer);
void listCategories(Exchange& x, const store::ContentStore& store);
void listBadges(Exchange& x, const store::ContentStore& store);
// GET on one article; with "?body=html", also its body's HTML (ContentCache::renderedArticle).
void readArticle(Exchange& x, const ContentCache& answers, const content::Viewer& viewer);

// Marks an answer that shows what only this viewer may see as theirs alone: no shared cache on
// the way may hold it.
void markPrivateTo(http::Response& w, const content::Viewer& viewer);

}  // namespace vemra::web
