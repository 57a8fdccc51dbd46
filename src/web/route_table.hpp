#pragma once
// The route table of the handler set, in registration order. Each row names its endpoint and
// whether that endpoint reads the request's body (null: never). Both the router and the server's
// check of whether a body will be read route through it, so the two always agree, and a new
// endpoint cannot be added without saying.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "web/handler.hpp"
#include "web/router.hpp"

namespace vemra {

struct RouteEntry {
  std::string_view pattern;
  void (Handler::*endpoint)(const http::Request&, http::Response&) const;
  bool (Handler::*readsBody)(const http::Request&) const;
};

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
    {"/api/content/", &Handler::contentDetail, &Handler::editReadsBody},
    {"/feed.xml", &Handler::feed, nullptr},
    {"/sitemap.xml", &Handler::sitemap, nullptr},
    {"/robots.txt", &Handler::robots, nullptr},
    {"/", &Handler::singlePageApp, nullptr},
};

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
