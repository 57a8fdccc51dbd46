#pragma once
// The content read endpoints: one page of articles, the category list, the badge list, and one
// article by slug. None asks who is calling. Lists and single articles are read encoded, through
// `answers`; the rest from the store's snapshot.

#include "store/content_store.hpp"
#include "web/content_cache.hpp"
#include "web/exchange.hpp"

namespace vemra::web {

// GET on the article list.
void listArticles(Exchange& x, const ContentCache& answers);
void listCategories(Exchange& x, const store::ContentStore& store);
void listBadges(Exchange& x, const store::ContentStore& store);
// GET on one article; with "?body=html", also its body's HTML (ContentCache::renderedArticle).
void readArticle(Exchange& x, const ContentCache& answers);

}  // namespace vemra::web
