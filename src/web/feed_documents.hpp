#pragma once
// The documents that feed readers and search engines read: the Atom feed of the newest published
// articles, the sitemap of every published article's page, and robots.txt. Pure functions of
// the articles and the site's absolute address (see site_address.hpp).

#include <span>
#include <string>
#include <string_view>

#include "platform/time.hpp"
#include "service/content.hpp"

namespace vemra {

// How many articles the feed carries.
inline constexpr std::size_t kFeedEntries = 50;

// Published articles, newest publication first (those without a publication time last, in the
// order given); at most `limit` of them.
std::vector<Content> newestPublished(std::vector<Content> published, std::size_t limit);

// The latest update time among `articles`; the zero time when there are none.
Time latestUpdate(std::span<const Content> articles);

// An Atom 1.0 feed titled `siteTitle` of `entries` in the order given. An article holding a time
// that RFC 3339 cannot write is left out.
std::string atomFeed(std::span<const Content> entries, std::string_view base,
                     std::string_view siteTitle);

// A sitemap listing each article's page with its update time.
std::string sitemapXml(std::span<const Content> articles, std::string_view base);

// Allows every path and names the sitemap.
std::string robotsText(std::string_view base);

}  // namespace vemra
