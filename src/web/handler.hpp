#pragma once
// The handler set: every endpoint of the API as an operation of Handler, and Routes, which
// builds the root request handler (the router wrapped in the cross-origin layer). Built once at
// start-up and never changed; safe for concurrent use. Shared state is reached only through the
// store and the demo registry, which lock for themselves.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/asset_tree.hpp"
#include "platform/http_types.hpp"
#include "security/token.hpp"
#include "service/content_store.hpp"
#include "service/demo_auth.hpp"
#include "web/content_cache.hpp"
#include "web/page_document.hpp"
#include "web/revision_path.hpp"

namespace vemra {

class RequestMetrics;

// Who is asking: a user name and whether the request is identified at all.
struct Identity {
  std::string username;
  bool ok = false;
  // Identified by the single-sign-on cookie, which a browser sends on any site's behalf, so that
  // its writes must show they come from the site itself.
  bool viaCookie = false;
  // Not identified because the demo token could not be checked: the store is out of reach.
  bool unavailable = false;
};

// The refusal of a request that needs an identity and has none: 401 "authentication required",
// or 503 "store unavailable" when its token could not be checked.
void refuseUnidentified(http::Response& w, const Identity& who);

class Handler {
 public:
  // Lists and single articles are read through `answers`, encoded; everything else reaches the
  // store itself. `publicUrl`: the site's public address for absolute links; empty: taken from
  // each request. `metrics`, when set, counts every request and demo sign-in; it must outlive the
  // handler set.
  Handler(std::shared_ptr<ContentStore> content, std::shared_ptr<const ContentCache> answers,
          std::optional<AssetTree> assets, std::shared_ptr<const ITokenVerifier> sso,
          std::shared_ptr<DemoAuth> demo, std::string publicUrl = {},
          RequestMetrics* metrics = nullptr);

  // The router with every route, wrapped in the cross-origin layer for `origins` and the header
  // name of `sso` (which must be set); a write identified by the single-sign-on cookie must come
  // from the site itself or one of `origins`. The handler set must outlive the result.
  std::unique_ptr<http::RequestHandler> Routes(std::string origins) const;

  // Endpoints: each checks the method itself.
  void health(const http::Request& r, http::Response& w) const;
  void session(const http::Request& r, http::Response& w) const;
  void sudo(const http::Request& r, http::Response& w) const;
  void logout(const http::Request& r, http::Response& w) const;
  void users(const http::Request& r, http::Response& w) const;
  void protected_(const http::Request& r, http::Response& w) const;
  void contentList(const http::Request& r, http::Response& w) const;
  void contentCategories(const http::Request& r, http::Response& w) const;
  void contentBadges(const http::Request& r, http::Response& w) const;
  void contentDetail(const http::Request& r, http::Response& w) const;
  void singlePageApp(const http::Request& r, http::Response& w) const;
  void feed(const http::Request& r, http::Response& w) const;
  void sitemap(const http::Request& r, http::Response& w) const;
  void robots(const http::Request& r, http::Response& w) const;

  // The request's identity: a demo bearer token first, then the single-sign-on credential.
  Identity identity(const http::Request& r) const;
  // The demo token the request carries in Authorization: after exactly "Bearer " when that
  // prefix is there, trimmed; empty when there is none.
  static std::string_view demoToken(const http::Request& r);

  // Whether answering r reads its body: asked of r's route-table row; decides the interim 100
  // Continue.
  bool readsBody(const http::Request& r) const;
  // The rows' answers: a creation or an edit by an identified user, a demo sign-in.
  bool createReadsBody(const http::Request& r) const;
  bool editReadsBody(const http::Request& r) const;
  bool signInReadsBody(const http::Request& r) const;

  // Whether answering r may wait (on the shared sessions): asked of r's route-table row; such a
  // request is answered apart from the connection threads.
  bool mayWait(const http::Request& r) const;
  // The rows' answers: a request whose demo token only the shared sessions can tell about; the
  // same for the methods of the article endpoints that ask who is calling (reads never do); a
  // sign-out with shared sessions, which ends the session there.
  bool identityMayWait(const http::Request& r) const;
  bool authoringMayWait(const http::Request& r) const;
  bool logoutMayWait(const http::Request& r) const;

 private:
  // The POST branch of contentList; the PUT and DELETE branches of contentDetail.
  void contentCreate(const http::Request& r, http::Response& w) const;
  void contentEdit(const http::Request& r, http::Response& w, std::string_view slug) const;
  void contentRetire(const http::Request& r, http::Response& w, std::string_view slug) const;
  // The revision paths of contentDetail: an article's history and one of its revisions.
  void contentRevisions(const http::Request& r, http::Response& w, const RevisionPath& path) const;

  std::shared_ptr<ContentStore> content;
  std::shared_ptr<const ContentCache> answers;
  std::optional<AssetTree> assets;
  std::shared_ptr<const ITokenVerifier> sso;
  std::shared_ptr<DemoAuth> demo;
  std::string publicUrl;
  // The application's document as pages are answered; absent without an index.html.
  std::optional<PageDocument> page;
  RequestMetrics* metrics = nullptr;
};

Handler NewHandler(std::shared_ptr<ContentStore> content,
                   std::shared_ptr<const ContentCache> answers, std::optional<AssetTree> assets,
                   std::shared_ptr<const ITokenVerifier> sso, std::shared_ptr<DemoAuth> demo,
                   std::string publicUrl = {}, RequestMetrics* metrics = nullptr);

}  // namespace vemra
