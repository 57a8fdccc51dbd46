#pragma once
// The route table of the application, in registration order. Each row names its pattern, what
// answers it (binding the endpoints to the dependencies each uses), whether answering reads the
// request's body and whether it may wait (null: never). Serving and the server's checks of
// whether a body will be read and whether a request may wait all route through it, so they
// always agree, and a new endpoint cannot be added without saying.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "content/content_slug.hpp"
#include "web/app_services.hpp"
#include "web/auth_endpoints.hpp"
#include "web/content_authoring.hpp"
#include "web/content_reads.hpp"
#include "web/content_revisions.hpp"
#include "web/exchange.hpp"
#include "web/feed_endpoints.hpp"
#include "web/media_endpoints.hpp"
#include "web/page_endpoints.hpp"
#include "web/preview_endpoint.hpp"
#include "web/request_path.hpp"
#include "web/route_count.hpp"

namespace vemra::web {

using RouteAction = void (*)(const AppServices&, Exchange&);
// A question a row answers about a request.
using RouteQuestion = bool (*)(const AppServices&, Exchange&);
// The most bytes a row's bodies may have, in place of the server's limit.
using RouteBodyLimit = std::size_t (*)(const AppServices&);

struct RouteEntry {
  std::string_view pattern;
  RouteAction serve;
  RouteQuestion readsBody;
  RouteQuestion mayWait;
  // Null: the server's limit.
  RouteBodyLimit bodyLimit = nullptr;
};

namespace routes {

// The article list: POST is a creation.
inline void articleList(const AppServices& s, Exchange& x) {
  if (x.method() == "POST") return createArticle(x, *s.store);
  listArticles(x, *s.answers, s.viewerOf(x));
}

// One article: its revision paths are the history's, where POST on the list brings a retired
// article back and DELETE purges the article with its history; PUT is an edit, DELETE a
// retirement.
inline void article(const AppServices& s, Exchange& x) {
  if (x.revision() && !x.revision()->number) {
    if (x.method() == "POST") return restoreArticle(x, *s.store);
    if (x.method() == "DELETE") return purgeArticle(x, *s.store);
  }
  if (x.revision()) return readRevisions(x, *s.store, s.viewerOf(x));
  if (x.method() == "PUT") return editArticle(x, *s.store);
  if (x.method() == "DELETE") return retireArticle(x, *s.store);
  readArticle(x, *s.answers, s.viewerOf(x));
}

// A creation (or a preview) or an edit by an identified user, a demo sign-in. The revision paths
// take no method with a body.
inline bool createReadsBody(const AppServices&, Exchange& x) {
  return x.method() == "POST" && x.identity().ok;
}
inline bool editReadsBody(const AppServices&, Exchange& x) {
  return x.method() == "PUT" && !x.revision() && x.identity().ok;
}
inline bool signInReadsBody(const AppServices& s, Exchange& x) {
  return x.method() == "POST" && s.demo != nullptr;
}

// A request whose demo token only the shared sessions can tell about (the article endpoints ask
// who is calling for reads too: what they show depends on it); a sign-out with shared sessions,
// which ends the session there.
inline bool identityMayWait(const AppServices& s, Exchange& x) {
  return s.demo && s.demo->needsLookup(auth::demoToken(x.request));
}
inline bool logoutMayWait(const AppServices& s, Exchange& x) {
  return x.method() == "POST" && s.demo && s.demo->sharesSessions();
}

// An upload: the image, or a form around it.
inline std::size_t uploadBodyLimit(const AppServices& s) {
  return s.mediaMaxBytes + kFormFramingBytes;
}

}  // namespace routes

inline constexpr RouteEntry kRouteTable[] = {
    {"/health", [](const AppServices&, Exchange& x) { health(x); }, nullptr, nullptr},
    {"/api/auth/session", [](const AppServices& s, Exchange& x) { session(x, s.loginUrl); },
     nullptr, &routes::identityMayWait},
    {"/api/auth/sudo",
     [](const AppServices& s, Exchange& x) { demoSignIn(x, s.demo.get(), s.metrics); },
     &routes::signInReadsBody, nullptr},
    {"/api/auth/logout", [](const AppServices& s, Exchange& x) { demoSignOut(x, s.demo.get()); },
     nullptr, &routes::logoutMayWait},
    {"/api/auth/users", [](const AppServices& s, Exchange& x) { demoUsers(x, s.demo.get()); },
     nullptr, nullptr},
    {"/api/protected", [](const AppServices&, Exchange& x) { protectedProbe(x); }, nullptr,
     &routes::identityMayWait},
    {"/api/test/protected", [](const AppServices&, Exchange& x) { protectedProbe(x); }, nullptr,
     &routes::identityMayWait},
    {kArticleListPattern, &routes::articleList, &routes::createReadsBody, &routes::identityMayWait},
    {"/api/content/categories",
     [](const AppServices& s, Exchange& x) { listCategories(x, *s.store); }, nullptr, nullptr},
    {"/api/content/badges", [](const AppServices& s, Exchange& x) { listBadges(x, *s.store); },
     nullptr, nullptr},
    {kArticlesPattern, &routes::article, &routes::editReadsBody, &routes::identityMayWait},
    {"/api/preview", [](const AppServices&, Exchange& x) { previewBody(x); },
     &routes::createReadsBody, &routes::identityMayWait},
    {"/api/media",
     [](const AppServices& s, Exchange& x) { uploadMedia(x, *s.media, s.mediaMaxBytes); },
     &routes::createReadsBody, &routes::identityMayWait, &routes::uploadBodyLimit},
    {kMediaPattern, [](const AppServices& s, Exchange& x) { serveMedia(x, *s.media); }, nullptr,
     nullptr},
    {"/feed.xml",
     [](const AppServices& s, Exchange& x) {
       atomFeedEndpoint(x, *s.answers, s.page ? &*s.page : nullptr, s.publicUrl, s.clock());
     },
     nullptr, nullptr},
    {"/sitemap.xml",
     [](const AppServices& s, Exchange& x) {
       sitemapEndpoint(x, *s.answers, s.publicUrl, s.clock());
     },
     nullptr, nullptr},
    {"/robots.txt", [](const AppServices& s, Exchange& x) { robotsEndpoint(x, s.publicUrl); },
     nullptr, nullptr},
    {kSitePattern,
     [](const AppServices& s, Exchange& x) {
       singlePageApp(x, s.assets ? &*s.assets : nullptr, s.page ? &*s.page : nullptr, *s.store,
                     *s.answers, s.publicUrl, s.viewerOf(x), *s.mediaSizes);
     },
     nullptr, &routes::identityMayWait},
};
static_assert(std::size(kRouteTable) == kRouteCount, "kRouteCount must count the route table");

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
    return segment.empty() || content::isReservedSlug(segment);
  };
  return std::all_of(std::begin(kRouteTable), std::end(kRouteTable), reservedOrNone) &&
         std::all_of(content::kReservedSlugs.begin(), content::kReservedSlugs.end(), routed);
}
static_assert(routesBelowArticlesOwnTheReservedSlugs(),
              "the segments routed below the article endpoint must be exactly kReservedSlugs");

inline constexpr auto kRoutePatterns = [] {
  std::array<std::string_view, std::size(kRouteTable)> patterns{};
  for (std::size_t i = 0; i < patterns.size(); ++i) patterns[i] = kRouteTable[i].pattern;
  return patterns;
}();

// The row that serves `path`: none for a path that is redirected (or "*", which is refused).
inline std::optional<std::size_t> routeFor(std::string_view path) {
  if (!isCleanRequestPath(path)) return std::nullopt;
  return matchRoute(kRoutePatterns, path);
}

}  // namespace vemra::web
