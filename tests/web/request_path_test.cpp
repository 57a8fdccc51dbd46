/*
 * Checks how a request path is cleaned, escaped and matched to a pattern, and what the assembled
 * application then does with it. The first tests call the path functions directly with tables of
 * input and result. The fixtures send requests through an App built over doubles that count their
 * calls, so a test can tell whether a request got as far as the store or the identity check. The
 * last tests put the questions a server asks before it reads a body, whose answers must agree with
 * the routing that serves the request afterwards.
 */
#include "web/request_path.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/layers.hpp"
#include "web/app.hpp"
#include "web/route_table.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::request;

TEST(PathCleaning, ResolvesSegmentsAndKeepsTheTrailingSlash) {
  struct Case {
    std::string path;
    bool clean;
    std::string cleaned;
  };
  // An empty or relative path gains its leading slash, and ".." at the root stays at the root. The
  // trailing slash is kept only where one was written: "/a/b/.." gives "/a", while "/a/b/../"
  // gives "/a/". Segments such as "..c" and ".d" merely begin with dots and are ordinary names.
  const std::vector<Case> cases = {
      {"/", true, "/"},
      {"/api/content", true, "/api/content"},
      {"/api/content/", true, "/api/content/"},
      {"/a.b/..c/.d", true, "/a.b/..c/.d"},
      {"", false, "/"},
      {"api", false, "/api"},
      {"//", false, "/"},
      {"/api//content", false, "/api/content"},
      {"/api/content//", false, "/api/content/"},
      {"/./", false, "/"},
      {"/.", false, "/"},
      {"/..", false, "/"},
      {"/../../x", false, "/x"},
      {"/a/./b", false, "/a/b"},
      {"/a/.", false, "/a"},
      {"/a/b/..", false, "/a"},
      {"/a/b/../", false, "/a/"},
      {"/a/../", false, "/"},
      {"/a/b/../../../c/", false, "/c/"},
  };
  for (const Case& c : cases) {
    // Both functions are asked about each row, so they are held to one another: a path called
    // clean must come out of the cleaning unchanged, and one called unclean must change.
    EXPECT_EQ(isCleanRequestPath(c.path), c.clean) << '"' << c.path << '"';
    EXPECT_EQ(cleanRequestPath(c.path), c.cleaned) << '"' << c.path << '"';
  }
}

TEST(PathCleaning, EscapesForAUrlPath) {
  EXPECT_EQ(escapeUrlPath("/a-b_c.d~e/$&+,:;=@"), "/a-b_c.d~e/$&+,:;=@");
  // The percent sign is escaped as well, so the function expects a path that is already decoded.
  // Given an escaped one, it would escape it a second time and turn "%20" into "%2520".
  EXPECT_EQ(escapeUrlPath("/a b?c#d%e\"<>"), "/a%20b%3Fc%23d%25e%22%3C%3E");
  // Escaping works byte by byte with upper-case hex digits, so one letter of two UTF-8 bytes
  // becomes two escapes.
  EXPECT_EQ(escapeUrlPath("/caf\xC3\xA9"), "/caf%C3%A9");
}

// A pattern that ends in a slash takes its whole sub-tree, and one without takes just that exact
// path. So "/api/content/categories/" misses the exact pattern and falls to "/api/content/", while
// "/api/contents" merely shares its first letters and falls through to "/".
TEST(RouteMatching, MostSpecificPatternOfTheTableWins) {
  const std::map<std::string, std::string> cases = {
      {"/health", "/health"},
      {"/health/", "/"},
      {"/api/auth/session", "/api/auth/session"},
      {"/api/auth/sudo", "/api/auth/sudo"},
      {"/api/auth/users", "/api/auth/users"},
      {"/api/auth", "/"},
      {"/api/auth/", "/"},
      {"/api/protected", "/api/protected"},
      {"/api/test/protected", "/api/test/protected"},
      {"/api/content", "/api/content"},
      {"/api/content/", "/api/content/"},
      {"/api/content/categories", "/api/content/categories"},
      {"/api/content/categories/", "/api/content/"},
      {"/api/content/badges", "/api/content/badges"},
      {"/api/content/badges/x", "/api/content/"},
      {"/api/content/go-intro", "/api/content/"},
      {"/api/contents", "/"},
      {"/content/go-intro", "/"},
      {"/", "/"},
  };
  for (const auto& [path, pattern] : cases) {
    const auto route = matchRoute(kRoutePatterns, path);
    // Fatal, because the next line uses the result as an index into the table.
    ASSERT_TRUE(route.has_value()) << path;
    EXPECT_EQ(kRoutePatterns[*route], pattern) << path;
  }
}

TEST(RouteMatching, LongerSubTreeBeatsShorterWhateverTheOrder) {
  // The shorter patterns stand first, so a search that stopped at its first match would give 0 for
  // "/a/b/c" instead of 2. The expected numbers are positions in this array.
  const std::string_view patterns[] = {"/", "/a/", "/a/b/", "/a/b"};
  EXPECT_EQ(matchRoute(patterns, "/a/b/c"), 2u);
  EXPECT_EQ(matchRoute(patterns, "/a/b"), 3u);
  EXPECT_EQ(matchRoute(patterns, "/a/x"), 1u);
  EXPECT_EQ(matchRoute(patterns, "/b"), 0u);
  const std::string_view exactOnly[] = {"/a"};
  // With no "/" in the table there is no catch-all, and a path can stay without a route.
  EXPECT_EQ(matchRoute(exactOnly, "/a/"), std::nullopt);
}

// Before any route: the redirect of an unclean path and the refusal of "*", which reach no
// endpoint (nor the store or the identity).
class RouterServe : public ::testing::Test {
 protected:
  http::Response serve(const http::Request& r) { return testing_web::serve(*app, r); }
  // The doubles are declared before the App because members are initialised in this order and the
  // App is built from them. The fixture keeps its own shared pointers to read the counters
  // afterwards.
  std::shared_ptr<testing_web::FakeStore> store = std::make_shared<testing_web::FakeStore>();
  std::shared_ptr<testing_web::FakeVerifier> sso = std::make_shared<testing_web::FakeVerifier>();
  std::unique_ptr<App> app = testing_web::appOver(store, sso);
  // A write is checked for cross-site use first, which may ask who is calling; no endpoint runs.
  int runs() const { return store->calls; }
};

TEST_F(RouterServe, RedirectsUncleanPathsKeepingTheQuery) {
  struct Case {
    std::string path;
    std::string query;
    std::string location;
  };
  // The path is cleaned and escaped, but the query is not treated as a path: "a=%20b" keeps its
  // escape as it is, and raw bytes outside ASCII gain theirs. An empty query adds no "?" to the
  // location.
  const std::vector<Case> cases = {
      {"/api//content", "limit=5&offset=2", "/api/content?limit=5&offset=2"},
      {"/api/./content", "", "/api/content"},
      {"/x/../api/content/", "a=%20b", "/api/content/?a=%20b"},
      {"//a b/", "", "/a%20b/"},
      {"/a//b", "q=caf\xC3\xA9", "/a/b?q=caf%C3%A9"},
  };
  for (const Case& c : cases) {
    const http::Response w = serve(request("GET", c.path, c.query));
    EXPECT_EQ(w.result_int(), 301u) << c.path;
    EXPECT_EQ(field(w, "Location"), c.location) << c.path;
  }
  EXPECT_EQ(runs(), 0);
}

TEST_F(RouterServe, RedirectBodyOnlyOnGet) {
  const http::Response get = serve(request("GET", "/a//b", "x=1&y=<2>"));
  EXPECT_EQ(field(get, "Content-Type"), "text/html; charset=utf-8");
  // The address stands inside HTML here, so the ampersand and angle brackets of the query must
  // appear as entities. Unescaped, a query could put markup of its own into the page.
  EXPECT_EQ(get.body(), "<a href=\"/a/b?x=1&amp;y=&lt;2&gt;\">Moved Permanently</a>.\n");

  const http::Response post = serve(request("POST", "/a//b"));
  EXPECT_EQ(post.result_int(), 301u);
  EXPECT_EQ(field(post, "Location"), "/a/b");
  EXPECT_EQ(field(post, "Content-Type"), "");
  EXPECT_EQ(post.body(), "");
  EXPECT_EQ(runs(), 0);
}

TEST_F(RouterServe, AsteriskTargetIsRefused) {
  for (const char* method : {"GET", "POST", "PUT"}) {
    const http::Response w = serve(request(method, "*"));
    EXPECT_EQ(w.result_int(), 400u) << method;
    EXPECT_EQ(field(w, "Connection"), "close") << method;
    EXPECT_EQ(w.body(), "") << method;
  }
  EXPECT_EQ(runs(), 0);
}

TEST_F(RouterServe, CleanPathsReachTheirEndpoint) {
  const http::Response list = serve(request("GET", "/api/content", "limit=5"));
  EXPECT_EQ(list.result_int(), 200u);
  EXPECT_EQ(list.body(), "{\"items\":[],\"limit\":5,\"offset\":0}\n");
  EXPECT_GT(runs(), 0);
  EXPECT_EQ(sso->asked, 1);  // what a list shows depends on who is asking
  // The article endpoint, with the empty slug: a retirement, which asks who is calling.
  EXPECT_EQ(serve(request("DELETE", "/api/content/")).result_int(), 401u);
  EXPECT_EQ(sso->asked, 2);
  // The web application's catch-all, here without assets.
  const http::Response app = serve(request("GET", "/health/"));
  EXPECT_EQ(app.result_int(), 404u);
  EXPECT_EQ(app.body(), "404 page not found\n");
}

TEST(RouteMatchingEmpty, NoPatternMatchesNothing) {
  // Even "/" has no match of its own. The empty table gives no value rather than 0, which a caller
  // would take for the position of a pattern.
  EXPECT_EQ(matchRoute({}, "/x"), std::nullopt);
  EXPECT_EQ(matchRoute({}, "/"), std::nullopt);
}

// The handler set's own routing: the health endpoint, redirects with the cross-origin headers,
// and the body-reading decision that follows the same routes.
class HandlerRoutes : public ::testing::Test {
 protected:
  std::shared_ptr<testing_web::FakeStore> store = std::make_shared<testing_web::FakeStore>();
  std::shared_ptr<DemoAuth> demo =
      std::make_shared<DemoAuth>(std::map<std::string, std::string>{{"zadu", "zadu-Pass"}});
  // Signed in with the account made just above, on the very DemoAuth that inDemo holds, so this
  // token names a known user there. The order of these members must stay: account, token,
  // application.
  std::string token = demo->login("zadu", "zadu-Pass").value().token;
  std::shared_ptr<testing_web::FakeVerifier> sso = std::make_shared<testing_web::FakeVerifier>();
  std::unique_ptr<App> inDemo = testing_web::appOver(store, sso, demo);
  // Over the same doubles but with no demo sign-in, for the cases that must differ between the two
  // profiles.
  std::unique_ptr<App> outsideDemo = testing_web::appOver(store, sso);
  // Borrowed from inDemo, which keeps ownership and has to stay alive while this is used.
  http::RequestHandler* root = inDemo.get();
};

TEST_F(HandlerRoutes, HealthAnswersEveryMethodOnItsExactPath) {
  // Method names are case-sensitive in HTTP, so "get" is not GET. It gets the same answer because
  // this endpoint does not choose by method.
  for (const char* method : {"GET", "POST", "DELETE", "get"}) {
    const http::Response w = testing_web::serve(*root, request(method, "/health"));
    EXPECT_EQ(w.result_int(), 200u) << method;
    EXPECT_EQ(field(w, "Content-Type"), "application/json") << method;
    EXPECT_EQ(w.body(), "{\"status\":\"ok\"}\n") << method;
  }
  // With a trailing slash it is the web application (here without assets: not found).
  const http::Response app = testing_web::serve(*root, request("GET", "/health/"));
  EXPECT_EQ(app.result_int(), 404u);
  EXPECT_EQ(app.body(), "404 page not found\n");
}

TEST_F(HandlerRoutes, RedirectOfTheListPathCarriesCrossOriginHeaders) {
  const http::Response w =
      testing_web::serve(*root, request("GET", "/api//content", "limit=5&badge=go"));
  EXPECT_EQ(w.result_int(), 301u);
  EXPECT_EQ(field(w, "Location"), "/api/content?limit=5&badge=go");
  // A browser making a cross-origin request gives up on a redirect that lacks this header, so the
  // redirect has to pass through the layer that adds it, although no endpoint ran.
  EXPECT_EQ(field(w, "Access-Control-Allow-Origin"), "https://app.example");
  EXPECT_EQ(store->calls, 0);
}

TEST_F(HandlerRoutes, AsteriskTargetIsRefusedAfterTheCrossOriginLayer) {
  const http::Response w = testing_web::serve(*root, request("GET", "*"));
  EXPECT_EQ(w.result_int(), 400u);
  EXPECT_EQ(field(w, "Connection"), "close");
  // This field tells a shared cache to keep the replies for different origins apart, and its
  // presence shows that the refusal went out through the cross-origin layer.
  EXPECT_EQ(field(w, "Vary"), "Origin");
}

TEST_F(HandlerRoutes, ReadsBodyOnlyForAnIdentifiedCreationOrEditAndADemoSignIn) {
  const testing_web::Fields bearer = {{"Authorization", "Bearer " + token}};
  const testing_web::Fields viaSso = {{"X-Test-Identity", "1"}};
  // Well formed, but not a token that a sign-in in this fixture handed out.
  const testing_web::Fields unknown = {{"Authorization", "Bearer 00"}};
  struct Case {
    const char* label;
    bool demoProfile;
    std::string method;
    std::string path;
    testing_web::Fields fields;
    bool want;
  };
  // The method, the route and the caller must all fit. An edit needs PUT below "/api/content/", so
  // the list and the categories, which have exact patterns of their own, are false. Paths that
  // would be redirected are false as well, since their reply needs no body. The sign-in is the one
  // row that is true without an identity, and it needs the demo profile, the exact path and POST
  // in capitals.
  const std::vector<Case> cases = {
      {"edit by demo user", true, "PUT", "/api/content/go-intro", bearer, true},
      {"edit by sso user", false, "PUT", "/api/content/go-intro", viaSso, true},
      {"edit of the empty slug", true, "PUT", "/api/content/", bearer, true},
      {"edit without identity", true, "PUT", "/api/content/go-intro", {}, false},
      {"edit with an unknown token", true, "PUT", "/api/content/go-intro", unknown, false},
      {"GET of an article", true, "GET", "/api/content/go-intro", bearer, false},
      {"PUT on the list", true, "PUT", "/api/content", bearer, false},
      {"creation by demo user", true, "POST", "/api/content", bearer, true},
      {"creation by sso user", false, "POST", "/api/content", viaSso, true},
      {"creation without identity", true, "POST", "/api/content", {}, false},
      {"creation with an unknown token", true, "POST", "/api/content", unknown, false},
      {"DELETE of an article", true, "DELETE", "/api/content/go-intro", bearer, false},
      {"PUT on categories", true, "PUT", "/api/content/categories", bearer, false},
      {"PUT on a path that redirects", true, "PUT", "/api/content//go-intro", bearer, false},
      {"PUT on a dotted path", true, "PUT", "/api/content/./go-intro", bearer, false},
      {"PUT on the application", true, "PUT", "/content/go-intro", bearer, false},
      {"demo sign-in", true, "POST", "/api/auth/sudo", {}, true},
      {"sign-in outside demo", false, "POST", "/api/auth/sudo", {}, false},
      {"sign-in with another method", true, "PUT", "/api/auth/sudo", {}, false},
      {"sign-in in lower case", true, "post", "/api/auth/sudo", {}, false},
      {"sign-in with a trailing slash", true, "POST", "/api/auth/sudo/", {}, false},
      {"asterisk", true, "PUT", "*", bearer, false},
  };
  for (const Case& c : cases) {
    const App& h = c.demoProfile ? *inDemo : *outsideDemo;
    const auto r = request(c.method, c.path, "", c.fields);
    EXPECT_EQ(h.readsBody(r), c.want) << c.label;
    // Asked again, from what the first question noted.
    EXPECT_EQ(h.readsBody(r), c.want) << c.label;
  }
}

// The server asks mayWait and readsBody with the header, then serve with the same request and
// its body: the identity is worked out once for all three, and afresh for the next request.
TEST_F(HandlerRoutes, AnEditWorksOutItsIdentityOnceFromHeaderToReply) {
  store->items.push_back(testing_web::publishedBy("go-intro", "sso-owner"));
  auto r = request("PUT", "/api/content/go-intro", "", {{"X-Test-Identity", "1"}});
  EXPECT_FALSE(outsideDemo->mayWait(r));
  EXPECT_TRUE(outsideDemo->readsBody(r));
  // Added after the two questions, as a server would have it: their answers may rest on the header
  // alone.
  r.message.body() = R"({"title":"New"})";
  const http::Response w = testing_web::serve(*outsideDemo, r);
  // The double refuses every write; what matters is that the edit reached it.
  EXPECT_EQ(w.result_int(), 400u);
  EXPECT_EQ(sso->asked, 1);

  // Served again, the same object is a new request: nothing is left of the first one's notes.
  r.message.set("X-Test-Identity", "");
  // The identity field is now empty, so this must be refused. If the identity noted for the first
  // request were kept, the call would pass as the earlier user and the count below would stay at
  // 1.
  const http::Response anonymous = testing_web::serve(*outsideDemo, r);
  EXPECT_EQ(anonymous.result_int(), 401u);
  EXPECT_EQ(sso->asked, 2);
}

}  // namespace
}  // namespace vemra
