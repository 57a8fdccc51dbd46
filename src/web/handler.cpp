/*
 * Sets up the handler set, wraps it in the root request handler, and answers two questions about a
 * request: whether its body will be read and whether answering may wait. Both go through the route
 * table, whose rows point back to the smaller predicates defined here. Those combine the method
 * with the caller's identity or the state of the demo registry.
 */
#include "web/handler.hpp"

#include "web/json_reply.hpp"
#include "web/root_handler.hpp"
#include "web/route_table.hpp"

namespace vemra {

Handler::Handler(std::shared_ptr<ContentStore> content, std::shared_ptr<const ContentCache> answers,
                 std::optional<AssetTree> assets, std::shared_ptr<const ITokenVerifier> sso,
                 std::shared_ptr<DemoAuth> demo, std::string publicUrl, RequestMetrics* metrics)
    : content(std::move(content)),
      answers(std::move(answers)),
      assets(std::move(assets)),
      sso(std::move(sso)),
      demo(std::move(demo)),
      publicUrl(std::move(publicUrl)),
      metrics(metrics) {
  // `this->` matters: the plain name is the parameter, which has already been moved from. The page
  // is built once here, so a later change to index.html is not picked up.
  if (const auto index = this->assets ? this->assets->readFile("index.html") : std::nullopt) {
    page.emplace(*index);
  }
}

Handler NewHandler(std::shared_ptr<ContentStore> content,
                   std::shared_ptr<const ContentCache> answers, std::optional<AssetTree> assets,
                   std::shared_ptr<const ITokenVerifier> sso, std::shared_ptr<DemoAuth> demo,
                   std::string publicUrl, RequestMetrics* metrics) {
  return Handler(std::move(content), std::move(answers), std::move(assets), std::move(sso),
                 std::move(demo), std::move(publicUrl), metrics);
}

std::unique_ptr<http::RequestHandler> Handler::Routes(std::string origins) const {
  return std::make_unique<RootHandler>(*this, std::move(origins), sso->HeaderName(), publicUrl,
                                       metrics);
}

// The request is ignored and the store is not consulted, so the reply tells only that the process
// is answering.
void Handler::health(const http::Request&, http::Response& w) const {
  jsonWrite(w, 200, [](json::Writer& j) {
    j.beginObject();
    j.key("status");
    j.string("ok");
    j.endObject();
  });
}

namespace {

// Asks r's route-table row through one of its predicates; no row or no predicate: no.
bool rowSays(const Handler& h, const http::Request& r, RoutePredicate RouteEntry::*predicate) {
  const auto route = routeFor(r.path);
  if (!route) return false;
  // Two member pointers are followed in turn: `predicate` selects a field of the row, and that
  // field names the Handler method to call, or is null.
  const auto says = kRouteTable[*route].*predicate;
  return says && (h.*says)(r);
}

}  // namespace

bool Handler::readsBody(const http::Request& r) const {
  return rowSays(*this, r, &RouteEntry::readsBody);
}

bool Handler::mayWait(const http::Request& r) const {
  return rowSays(*this, r, &RouteEntry::mayWait);
}

bool Handler::createReadsBody(const http::Request& r) const {
  // The method is tested first, so other methods are settled without working out an identity.
  return r.method() == "POST" && identity(r).ok;
}

bool Handler::editReadsBody(const http::Request& r) const {
  // The revision paths take no method with a body.
  return r.method() == "PUT" && !revisionPath(r.path) && identity(r).ok;
}

bool Handler::signInReadsBody(const http::Request& r) const {
  // Without a demo registry the answer is no, even for a POST.
  return r.method() == "POST" && demo != nullptr;
}

bool Handler::identityMayWait(const http::Request& r) const {
  // Only the demo token is considered: with no registry, or a token it can judge without a lookup,
  // the request does not count as waiting.
  return demo && demo->needsLookup(demoToken(r));
}

bool Handler::authoringMayWait(const http::Request& r) const {
  // GET and HEAD are ruled out before the token is looked at.
  return r.method() != "GET" && r.method() != "HEAD" && identityMayWait(r);
}

bool Handler::logoutMayWait(const http::Request& r) const {
  return r.method() == "POST" && demo && demo->sharesSessions();
}

}  // namespace vemra
