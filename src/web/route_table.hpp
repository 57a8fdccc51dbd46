#pragma once
// The route table of the handler set, in registration order. Both the router and the check of
// whether a request's body will be read route through it, so the two always agree.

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
};

inline constexpr RouteEntry kRouteTable[] = {
    {"/health", &Handler::health},
    {"/api/auth/session", &Handler::session},
    {"/api/auth/sudo", &Handler::sudo},
    {"/api/auth/users", &Handler::users},
    {"/api/protected", &Handler::protected_},
    {"/api/test/protected", &Handler::protected_},
    {"/api/content", &Handler::contentList},
    {"/api/content/categories", &Handler::contentCategories},
    {"/api/content/badges", &Handler::contentBadges},
    {"/api/content/", &Handler::contentDetail},
    {"/feed.xml", &Handler::feed},
    {"/sitemap.xml", &Handler::sitemap},
    {"/robots.txt", &Handler::robots},
    {"/", &Handler::singlePageApp},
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
