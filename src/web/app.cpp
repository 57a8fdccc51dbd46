#include "web/app.hpp"

#include <any>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>
#include <chrono>

#include "http/url_text.hpp"
#include "web/cors.hpp"
#include "web/json_reply.hpp"
#include "web/request_metrics.hpp"
#include "web/route_table.hpp"
#include "web/security_headers.hpp"

namespace vemra::web {
namespace {

namespace beast = boost::beast::http;

// The notes kept on r, made (and its route found) on the first question about it.
RequestNotes& notesOf(const http::Request& r) {
  if (auto* notes = std::any_cast<RequestNotes>(&r.notes)) return *notes;
  return r.notes.emplace<RequestNotes>(RequestNotes{.route = routeFor(r.path), .identity = {}});
}

// Asks the exchange's route-table row through one of its questions; no row or no question: no.
bool rowSays(const AppServices& services, Exchange& x, std::optional<std::size_t> route,
             RouteQuestion RouteEntry::*question) {
  if (!route) return false;
  const RouteQuestion says = kRouteTable[*route].*question;
  return says && says(services, x);
}

// Asks r's route-table row `question` over the request's notes, unless `refused` says no first.
template <class Refused>
bool askRow(const AppServices& services, const http::Request& r,
            RouteQuestion RouteEntry::*question, Refused refused) {
  http::Response unused;
  RequestNotes& notes = notesOf(r);
  Exchange x(r, unused, notes, services.identities);
  return !refused(x) && rowSays(services, x, notes.route, question);
}

// Past the cross-origin layer and the guard: the "*" refusal, the clean-path redirect, the
// route's endpoint.
void route(const AppServices& services, Exchange& x, std::optional<std::size_t> row) {
  const http::Request& r = x.request;
  http::Response& w = x.response;
  if (r.path == "*") {
    // Only OPTIONS may use the asterisk form, and the server answers that itself.
    w.result(beast::status::bad_request);
    w.set(beast::field::connection, "close");
    w.body().clear();
    return;
  }
  if (!isCleanRequestPath(r.path)) {
    return http::movedPermanently(r, w, escapeUrlPath(cleanRequestPath(r.path)));
  }
  if (!row) return notFound(w);
  kRouteTable[*row].serve(services, x);
}

}  // namespace

App::App(AppParts parts, std::string origins)
    : allowedHeaders_(corsAllowedHeaders(parts.sso->headerName())),
      guard_(origins, parts.publicUrl),
      services_(std::move(parts)),
      origins_(std::move(origins)) {}

std::span<const std::string_view, kRouteCount> App::routePatterns() { return kRoutePatterns; }

std::optional<WriteRefusal> App::crossSiteRefusal(Exchange& x) const {
  if (!mayChangeState(x.method())) return std::nullopt;
  auto refusal = guard_.refusal(x.request);
  if (!refusal || !x.identity().viaCookie) return std::nullopt;
  return refusal;
}

// A refused write is answered from its header alone, so its body is never read.
bool App::readsBody(const http::Request& r) const {
  return askRow(services_, r, &RouteEntry::readsBody,
                [this](Exchange& x) { return crossSiteRefusal(x).has_value(); });
}

bool App::mayWait(const http::Request& r) const {
  return askRow(services_, r, &RouteEntry::mayWait, [](Exchange&) { return false; });
}

std::optional<std::size_t> App::bodyLimit(const http::Request& r) const {
  const auto route = notesOf(r).route;
  if (!route || kRouteTable[*route].bodyLimit == nullptr) return std::nullopt;
  return kRouteTable[*route].bodyLimit(services_);
}

void App::serve(const http::Request& r, http::Response& w) const {
  // Timed only when counted: without metrics a request pays for no clock reading.
  const auto started = services_.metrics != nullptr ? std::chrono::steady_clock::now()
                                                    : std::chrono::steady_clock::time_point{};
  RequestNotes& notes = notesOf(r);
  Exchange x(r, w, notes, services_.identities);
  setCorsHeaders(w, origins_, allowedHeaders_);
  setSecurityHeaders(w, services_.securityPolicy);
  if (r.method() == "OPTIONS") {
    w.result(beast::status::no_content);
    w.body().clear();
  } else if (const auto refused = crossSiteRefusal(x)) {
    jsonError(w, refused->status, refused->message);
  } else {
    route(services_, x, notes.route);
  }
  if (services_.metrics != nullptr) {
    services_.metrics->record(notes.route, r.path, r.message.method(), w.result_int(),
                              std::chrono::steady_clock::now() - started);
  }
  // The notes were this request's; the same object may carry another one next.
  r.notes.reset();
}

}  // namespace vemra::web
