/*
 * Passes a request through the cross-origin layer, then the cross-site check, then the router, and
 * times the whole when metrics are set. The callback given to the layer links the first stage to
 * the other two. Serving and readsBody ask the same crossSiteRefusal, so they agree on which
 * writes are refused.
 */
#include "web/root_handler.hpp"

#include <chrono>

#include "web/json_reply.hpp"
#include "web/route_table.hpp"

namespace vemra {

// guard_ is declared before cors_ and so is built first: it must read origin before the std::move
// into cors_ empties it.
RootHandler::RootHandler(const Handler& handler, std::string origin, std::string_view ssoHeader,
                         std::string_view publicUrl, RequestMetrics* metrics)
    : handler_(handler),
      guard_(origin, publicUrl),
      cors_(cors(
          [this](const http::Request& r, http::Response& w) {
            if (const auto refused = crossSiteRefusal(r)) {
              return jsonError(w, refused->status, refused->message);
            }
            router_.serve(r, w);
          },
          std::move(origin), ssoHeader)),
      metrics_(metrics) {
  for (const RouteEntry& route : kRouteTable) {
    router_.add(route.pattern,
                [&handler, endpoint = route.endpoint](const http::Request& r, http::Response& w) {
                  (handler.*endpoint)(r, w);
                });
  }
}

std::optional<WriteRefusal> RootHandler::crossSiteRefusal(const http::Request& r) const {
  if (!mayChangeState(r.method())) return std::nullopt;
  auto refusal = guard_.refusal(r);
  // A write identified by something other than a cookie passes even when the guard objects.
  if (!refusal || !handler_.identity(r).viaCookie) return std::nullopt;
  return refusal;
}

// A refused write is answered from its header alone, so its body is never read.
bool RootHandler::readsBody(const http::Request& r) const {
  return !crossSiteRefusal(r) && handler_.readsBody(r);
}

bool RootHandler::mayWait(const http::Request& r) const { return handler_.mayWait(r); }

void RootHandler::serve(const http::Request& r, http::Response& w) const {
  if (metrics_ == nullptr) return cors_.serve(r, w);
  const auto started = std::chrono::steady_clock::now();
  cors_.serve(r, w);
  // The route is looked up once more here: the router keeps no per-request state to ask.
  metrics_->record(routeFor(r.path), r.message.method(), w.result_int(),
                   std::chrono::steady_clock::now() - started);
}

}  // namespace vemra
