#pragma once
// The documents that feed readers and search engines read: the Atom feed of the newest published
// articles, the sitemap of every published article's page, and robots.txt. Pure functions of
// the articles and the site's absolute address (see site_address.hpp).

#include <span>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "content/content.hpp"

namespace vemra::web {

// How many articles the feed carries.
inline constexpr std::size_t kFeedEntries = 50;

// Published articles, newest publication first (those without a publication time last, in the
// order given); at most `limit` of them.
std::vector<content::Content> newestPublished(std::vector<content::Content> published,
                                              std::size_t limit);

// The latest update time among `articles`; the zero time when there are none.
Time latestUpdate(std::span<const content::Content> articles);

// An Atom 1.0 feed titled `siteTitle` of `entries` in the order given, each entry's content the
// HTML of its body, bodiesHtml[i] for entries[i] (as many as entries). An article holding a time
// that RFC 3339 cannot write is left out.
std::string atomFeed(std::span<const content::Content> entries,
                     std::span<const std::string_view> bodiesHtml, std::string_view base,
                     std::string_view siteTitle);

// A sitemap listing each article's page with its update time.
std::string sitemapXml(std::span<const content::Content> articles, std::string_view base);

// Allows every path and names the sitemap.
std::string robotsText(std::string_view base);

}  // namespace vemra::web
