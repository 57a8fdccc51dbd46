#pragma once
// The route table of the handler set, in registration order. Each row names its endpoint, whether
// that endpoint reads the request's body and whether answering may wait (null: never). The
// router and the server's checks of whether a body will be read and whether a request may wait
// all route through it, so they always agree, and a new endpoint cannot be added without saying.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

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
    {"/api/content/", &Handler::contentDetail, &Handler::editReadsBody, &Handler::authoringMayWait},
    {"/feed.xml", &Handler::feed, nullptr, nullptr},
    {"/sitemap.xml", &Handler::sitemap, nullptr, nullptr},
    {"/robots.txt", &Handler::robots, nullptr, nullptr},
    {"/", &Handler::singlePageApp, nullptr, nullptr},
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
