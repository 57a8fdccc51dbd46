#pragma once
// The endpoints of feed readers and search engines: the Atom feed, the sitemap and robots.txt.
// The feed and the sitemap are made once per state from the published articles and held by the
// answers beside the other answers, compressed like them, and carry a validator pair, so that a
// reader polling an unchanged site gets 304 instead of the whole document. `publicUrl`: the site's
// public address for absolute links; empty: taken from each request. Entries are what an
// anonymous reader sees at `now` (publiclyVisible): a scheduled article appears once its time has
// come, and the validators change with it.

#include <string_view>

#include "base/time.hpp"
#include "web/content_cache.hpp"
#include "web/exchange.hpp"
#include "web/page_document.hpp"

namespace vemra::web {

// `page`, when set, gives the feed its title.
void atomFeedEndpoint(Exchange& x, const ContentCache& answers, const PageDocument* page,
                      std::string_view publicUrl, const Time& now);
void sitemapEndpoint(Exchange& x, const ContentCache& answers, std::string_view publicUrl,
                     const Time& now);
void robotsEndpoint(Exchange& x, std::string_view publicUrl);

}  // namespace vemra::web
