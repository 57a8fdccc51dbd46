#pragma once
// The route table of the handler set, in registration order. Each row names its endpoint, whether
// that endpoint reads the request's body and whether answering may wait (null: never). The
// router and the server's checks of whether a body will be read and whether a request may wait
// all route through it, so they always agree, and a new endpoint cannot be added without saying.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "service/content_slug.hpp"
#include "web/handler.hpp"
#include "web/router.hpp"

namespace vemra {

// A question a row answers about a request.
using RoutePredicate = bool (Handler::*)(const http::Request&) const;

struct RouteEntry {
  std::string_view pattern;
  void (Handler::*endpoint)(const http::Request&, http::Response&) const;
  RoutePredicate readsBody;
  RoutePredicate mayWait;
};

// The article endpoint's sub-tree: "/api/content/{slug}" and the paths below it.
inline constexpr std::string_view kArticlesPattern = "/api/content/";

inline constexpr RouteEntry kRouteTable[] = {
    {"/health", &Handler::health, nullptr, nullptr},
    {"/api/auth/session", &Handler::session, nullptr, &Handler::identityMayWait},
    {"/api/auth/sudo", &Handler::sudo, &Handler::signInReadsBody, nullptr},
    {"/api/auth/logout", &Handler::logout, nullptr, &Handler::logoutMayWait},
    {"/api/auth/users", &Handler::users, nullptr, nullptr},
    {"/api/protected", &Handler::protected_, nullptr, &Handler::identityMayWait},
    {"/api/test/protected", &Handler::protected_, nullptr, &Handler::identityMayWait},
    {"/api/content", &Handler::contentList, &Handler::createReadsBody, &Handler::authoringMayWait},
    {"/api/content/categories", &Handler::contentCategories, nullptr, nullptr},
    {"/api/content/badges", &Handler::contentBadges, nullptr, nullptr},
    {kArticlesPattern, &Handler::contentDetail, &Handler::editReadsBody, &Handler::authoringMayWait},
    {"/feed.xml", &Handler::feed, nullptr, nullptr},
    {"/sitemap.xml", &Handler::sitemap, nullptr, nullptr},
    {"/robots.txt", &Handler::robots, nullptr, nullptr},
    {"/", &Handler::singlePageApp, nullptr, nullptr},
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
