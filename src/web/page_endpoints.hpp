#pragma once
// The endpoints outside the API's data: the health probe, and the catch-all that serves the
// built web application. A path that names a file or folder of its asset tree is served from
// it; every other path gets the application's index.html, so that its client-side routes load
// when opened directly: with 200 for the application's own pages, 404 for any other path. An
// article's page carries that article (PageDocument::forArticle); one that may not be shown
// answers 404.

#include <optional>
#include <string_view>

#include "http/asset_tree.hpp"
#include "store/content_store.hpp"
#include "web/content_cache.hpp"
#include "web/exchange.hpp"
#include "web/lead_image.hpp"
#include "web/page_document.hpp"

namespace vemra::web {

void health(Exchange& x);
// `assets` null: no application is served; `page`: its document, null without an index.html;
// `publicUrl`: the site's public address for absolute links, empty: taken from the request. An
// article's page carries the article only where the viewer may see it; else it is a 404.
void singlePageApp(Exchange& x, const http::AssetTree* assets, const PageDocument* page,
                   const store::ContentStore& store, const ContentCache& answers,
                   std::string_view publicUrl, const content::Viewer& viewer, MediaSizes& sizes);

// The article of `slug` when its page may be shown: the one place that decides, so that a rule on
// who may see what is applied here.
std::optional<content::Content> visibleArticle(const content::ContentState& state,
                                               std::string_view slug,
                                               const content::Viewer& viewer);

}  // namespace vemra::web
