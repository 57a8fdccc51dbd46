#pragma once
// The endpoints outside the API's data: the health probe, and the catch-all that serves the
// built web application. A path that names a file or folder of its asset tree is served from
// it; every other path gets the application's index.html, so that its client-side routes load
// when opened directly. An article's page gets that article's preview tags in the document's
// head.

#include <string_view>

#include "http/asset_tree.hpp"
#include "store/content_store.hpp"
#include "web/exchange.hpp"
#include "web/page_document.hpp"

namespace vemra::web {

void health(Exchange& x);
// `assets` null: no application is served; `page`: its document, null without an index.html;
// `publicUrl`: the site's public address for absolute links, empty: taken from the request. An
// article's page carries its link preview only where everyone may see it at `now`.
void singlePageApp(Exchange& x, const http::AssetTree* assets, const PageDocument* page,
                   const store::ContentStore& store, std::string_view publicUrl, const Time& now);

}  // namespace vemra::web
