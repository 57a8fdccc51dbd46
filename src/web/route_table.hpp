#pragma once
// The route table of the handler set, in registration order. Each row names its endpoint and
// whether that endpoint reads the request's body (null: never). Both the router and the server's
// check of whether a body will be read route through it, so the two always agree, and a new
// endpoint cannot be added without saying.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "service/content_slug.hpp"
#include "web/handler.hpp"
#include "web/router.hpp"

namespace vemra {

struct RouteEntry {
  std::string_view pattern;
  void (Handler::*endpoint)(const http::Request&, http::Response&) const;
  bool (Handler::*readsBody)(const http::Request&) const;
};

// The article endpoint's sub-tree: "/api/content/{slug}" and the paths below it.
inline constexpr std::string_view kArticlesPattern = "/api/content/";

inline constexpr RouteEntry kRouteTable[] = {
    {"/health", &Handler::health, nullptr},
    {"/api/auth/session", &Handler::session, nullptr},
    {"/api/auth/sudo", &Handler::sudo, &Handler::signInReadsBody},
    {"/api/auth/users", &Handler::users, nullptr},
    {"/api/protected", &Handler::protected_, nullptr},
    {"/api/test/protected", &Handler::protected_, nullptr},
    {"/api/content", &Handler::contentList, &Handler::createReadsBody},
    {"/api/content/categories", &Handler::contentCategories, nullptr},
    {"/api/content/badges", &Handler::contentBadges, nullptr},
    {kArticlesPattern, &Handler::contentDetail, &Handler::editReadsBody},
    {"/feed.xml", &Handler::feed, nullptr},
    {"/sitemap.xml", &Handler::sitemap, nullptr},
    {"/robots.txt", &Handler::robots, nullptr},
    {"/", &Handler::singlePageApp, nullptr},
};

// The first segment of a pattern below the article endpoint's ("categories" of
// "/api/content/categories"); empty for any other pattern.
constexpr std::string_view segmentBelowArticles(std::string_view pattern) {
  if (pattern == kArticlesPattern || !pattern.starts_with(kArticlesPattern)) return {};
  pattern.remove_prefix(kArticlesPattern.size());
  return pattern.substr(0, pattern.find('/'));
}

// Whether the segments the table routes below the article endpoint are exactly the reserved
// slugs: an article whose slug such a route owned could not be reached, and a slug reserved for
// no route would be refused for nothing.
constexpr bool routesBelowArticlesOwnTheReservedSlugs() {
  const auto routed = [](std::string_view slug) {
    return std::any_of(
        std::begin(kRouteTable), std::end(kRouteTable),
        [slug](const RouteEntry& row) { return segmentBelowArticles(row.pattern) == slug; });
  };
  const auto reservedOrNone = [](const RouteEntry& row) {
    const std::string_view segment = segmentBelowArticles(row.pattern);
    return segment.empty() || isReservedSlug(segment);
  };
  return std::all_of(std::begin(kRouteTable), std::end(kRouteTable), reservedOrNone) &&
         std::all_of(kReservedSlugs.begin(), kReservedSlugs.end(), routed);
}
static_assert(routesBelowArticlesOwnTheReservedSlugs(),
              "the segments routed below the article endpoint must be exactly kReservedSlugs");

inline constexpr auto kRoutePatterns = [] {
  std::array<std::string_view, std::size(kRouteTable)> patterns{};
  for (std::size_t i = 0; i < patterns.size(); ++i) patterns[i] = kRouteTable[i].pattern;
  return patterns;
}();

// The row that serves `path`, picked as the router picks it: none for a path the router redirects
// (or "*", which it refuses).
inline std::optional<std::size_t> routeFor(std::string_view path) {
  if (!isCleanRequestPath(path)) return std::nullopt;
  return matchRoute(kRoutePatterns, path);
}

}  // namespace vemra
