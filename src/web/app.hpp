#pragma once
// The application: the one request handler of the API and the site. For every request it adds
// the cross-origin headers and answers OPTIONS (no endpoint runs), refuses a cross-site write
// identified by a cookie, answers 301 with the cleaned path for a path with empty, "." or ".."
// segments (query kept) and 400 for the target "*", finds the request's route once, and calls
// its endpoint with one Exchange; the metrics, when set, count the request under that route.
//
// The route row and the identity found while the server asks mayWait and readsBody are kept in
// http::Request::notes (as RequestNotes) for serve, which empties them: for one request the
// route is matched once and the identity worked out at most once. Built once at start-up and
// never changed; safe for concurrent use.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "http/http_types.hpp"
#include "web/app_services.hpp"
#include "web/cross_site.hpp"
#include "web/exchange.hpp"
#include "web/route_count.hpp"

namespace vemra::web {

class App final : public http::RequestHandler {
 public:
  // `origins`: the configured allowed origins, sent unchanged and, split at commas, trusted for
  // cookie writes beside the site's own origins (the request's Host, and the public address's
  // when set).
  App(AppParts parts, std::string origins);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  bool readsBody(const http::Request& r) const override;
  bool mayWait(const http::Request& r) const override;
  std::optional<std::size_t> bodyLimit(const http::Request& r) const override;
  void serve(const http::Request& r, http::Response& w) const override;

  // The route table's patterns, in row order: the names of the request metrics' series.
  static std::span<const std::string_view, kRouteCount> routePatterns();

 private:
  // The guard's refusal of the exchange's request when it may change state and is identified by
  // a cookie; the identity is only worked out for a request the guard would refuse.
  std::optional<WriteRefusal> crossSiteRefusal(Exchange& x) const;

  // In this order: the first two are made from the parts before they move.
  std::string allowedHeaders_;
  CrossSiteGuard guard_;
  AppServices services_;
  std::string origins_;
};

}  // namespace vemra::web
