#pragma once
// The endpoints of feed readers and search engines: the Atom feed, the sitemap and robots.txt.
// They read the published articles through the store interface, page by page, so they work over
// any store. The feed and the sitemap carry a validator pair, so that a reader polling an
// unchanged site gets 304 instead of the whole document. `publicUrl`: the site's public address
// for absolute links; empty: taken from each request. Entries are what an anonymous reader sees
// at `now` (publiclyVisible): a scheduled article appears once its time has come, and the
// validators change with it.

#include <string_view>

#include "store/content_store.hpp"
#include "web/exchange.hpp"
#include "web/page_document.hpp"

namespace vemra::web {

// `page`, when set, gives the feed its title.
void atomFeedEndpoint(Exchange& x, const store::ContentStore& store, const PageDocument* page,
                      std::string_view publicUrl, const Time& now);
void sitemapEndpoint(Exchange& x, const store::ContentStore& store, std::string_view publicUrl,
                     const Time& now);
void robotsEndpoint(Exchange& x, std::string_view publicUrl);

}  // namespace vemra::web
