/*
 * Checks who a request is taken to be, and what the sign-in, sign-out and session endpoints
 * answer. Some tests call an endpoint directly, past the routes, and others go through the
 * application to cover the routes as well. The fixture opens a session of zadu in the registry
 * that the endpoints use, so its token is good in any test that has not ended it. The last tests
 * use a registry that shares its sessions through a store they can switch off, to tell a token
 * nobody holds from one that cannot be checked.
 */
#include "web/auth_endpoints.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/layers.hpp"
#include "support/shared_sessions_double.hpp"
#include "web/app.hpp"
#include "web/recording_store.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;
using testing_web::request;

// The case with a wrong header differs from this in one capital letter only, so the credential has
// to be compared with regard to case.
constexpr const char* kSSOToken = "proxy-Secret-42";
constexpr const char* kNotFound = "404 page not found\n";

// The order of the members matters: partsWith() reads sso, so demo and sso come before the two
// sets of services, and the token needs demo. Each test gets a new fixture, so a session ended in
// one is still open in the next.
class AuthEndpoints : public ::testing::Test {
 protected:
  std::shared_ptr<DemoAuth> demo = std::make_shared<DemoAuth>(
      std::map<std::string, std::string>{{"zadu", "zadu-Pass"}, {"tux", "tux pass"}});
  std::shared_ptr<const ITokenVerifier> sso =
      std::make_shared<SSOTokenVerifier>("X-SSO-Token", kSSOToken, "sso");
  AppServices inDemo{partsWith(demo)};
  // Being outside demo means having no registry. Single sign-on is set up in both.
  AppServices outsideDemo{partsWith(nullptr)};
  // An open session of zadu.
  std::string token = demo->login("zadu", "zadu-Pass").value().token;

  AppParts partsWith(std::shared_ptr<DemoAuth> registry) const {
    auto store = std::make_shared<fakes::RecordingStore>();
    // The answers must be made before the next statement moves the store away, or they would be
    // given an empty pointer.
    auto answers = testing_web::freshAnswers(store);
    return AppParts{
        .store = std::move(store), .answers = std::move(answers), .sso = sso, .demo = registry};
  }
  std::unique_ptr<App> appWith(std::shared_ptr<DemoAuth> registry) const {
    return std::make_unique<App>(partsWith(std::move(registry)), "http://localhost:5173");
  }

  // An endpoint as its route-table row calls it.
  using Endpoint = void (*)(const AppServices&, Exchange&);
  // Runs one endpoint on its own, so the method and path reach it without any route having looked
  // at them. The caller is worked out from the identities of the given services, which is why the
  // same request can be zadu's in demo and nobody's outside it.
  static http::Response call(const AppServices& h, Endpoint endpoint, const http::Request& r) {
    http::Response w;
    RequestNotes notes;
    Exchange x(r, w, notes, h.identities);
    endpoint(h, x);
    return w;
  }
  // The endpoints take different arguments, and these constants bring them to one signature so
  // that a table can hold them. A lambda that captures nothing converts to a plain function
  // pointer.
  static constexpr Endpoint kSession = [](const AppServices& s, Exchange& x) {
    session(x, s.loginUrl);
  };
  static constexpr Endpoint kProtected = [](const AppServices&, Exchange& x) { protectedProbe(x); };
  // Outside demo the registry pointer is null, and the endpoint itself has to answer that with
  // 404. The same goes for signing in and out below.
  static constexpr Endpoint kUsers = [](const AppServices& s, Exchange& x) {
    demoUsers(x, s.demo.get());
  };
  static constexpr Endpoint kSignIn = [](const AppServices& s, Exchange& x) {
    demoSignIn(x, s.demo.get(), s.metrics);
  };
  static constexpr Endpoint kSignOut = [](const AppServices& s, Exchange& x) {
    demoSignOut(x, s.demo.get());
  };
};

// Checks the whole answer and not just the status: it is plain text, where the demo endpoints
// write their other refusals as JSON.
void expectNotFound(const http::Response& w, const std::string& label) {
  EXPECT_EQ(w.result_int(), 404u) << label;
  EXPECT_EQ(w[http::beast::field::content_type], "text/plain; charset=utf-8") << label;
  EXPECT_EQ(w.body(), kNotFound) << label;
}

// Both endpoints work from the same identity, so each case is put to both. A demo token is tried
// first, and a value that matches no session falls through to single sign-on instead of ending the
// search.
TEST_F(AuthEndpoints, SessionAndProtectedFollowTheRequestIdentity) {
  // The same token in capitals. Tokens are written in lower-case hex digits and must match
  // exactly, so this one opens nothing. The cast is needed because toupper() is undefined for
  // negative values other than EOF.
  const std::string upper = [&] {
    std::string s = token;
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }();
  // Blanks around the token are dropped and the word Bearer may be missing, but only that spelling
  // counts as a prefix: with "bearer" the whole value is taken as the token and matches no
  // session.
  struct Case {
    const char* label;
    bool demoProfile;
    Fields fields;
    std::string want;  // user name; empty: no identity
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"no credential", true, {}, ""},
      {"demo token after Bearer", true, {{"Authorization", "Bearer " + token}}, "zadu"},
      {"bare demo token", true, {{"Authorization", token}}, "zadu"},
      {"demo token in blanks", true, {{"authorization", "Bearer  \t" + token + "  "}}, "zadu"},
      {"lower-case bearer keeps its prefix", true, {{"Authorization", "bearer " + token}}, ""},
      {"demo token in upper case", true, {{"Authorization", "Bearer " + upper}}, ""},
      {"sso header", true, {{"X-SSO-Token", kSSOToken}}, "sso-owner"},
      {"sso cookie", true, {{"Cookie", std::string("sso=") + kSSOToken}}, "sso-owner"},
      {"wrong sso header", true, {{"X-SSO-Token", "proxy-secret-42"}}, ""},
      {"demo token wins over sso", true,
       {{"Authorization", "Bearer " + token}, {"X-SSO-Token", kSSOToken}}, "zadu"},
      {"unknown demo token falls through to sso", true,
       {{"Authorization", "Bearer 00ff"}, {"X-SSO-Token", kSSOToken}}, "sso-owner"},
      {"lower-case bearer falls through to sso", true,
       {{"Authorization", "bearer " + token}, {"X-SSO-Token", kSSOToken}}, "sso-owner"},
      {"sso token in Authorization is not sso", true,
       {{"Authorization", std::string("Bearer ") + kSSOToken}}, ""},
      {"outside demo the demo token is ignored", false,
       {{"Authorization", "Bearer " + token}}, ""},
      {"outside demo sso still counts", false,
       {{"Authorization", "Bearer " + token}, {"X-SSO-Token", kSSOToken}}, "sso-owner"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const AppServices& h = c.demoProfile ? inDemo : outsideDemo;
    const http::Request r = request("GET", "/api/auth/session", {}, c.fields, "");
    const bool identified = !c.want.empty();
    const std::string flag = identified ? "true" : "false";

    const http::Response session = call(h, kSession, r);
    EXPECT_EQ(session.result_int(), 200u) << c.label;
    EXPECT_EQ(session[http::beast::field::content_type], "application/json") << c.label;
    // An anonymous answer has an empty user name but no role at all. These services list no
    // editors, so whoever is known is an author.
    const std::string role = identified ? ",\"role\":\"author\"" : "";
    EXPECT_EQ(session.body(), "{\"authenticated\":" + flag + ",\"canEdit\":" + flag +
                                  ",\"username\":\"" + c.want + "\"" + role + "}\n")
        << c.label;

    const http::Response probe = call(h, kProtected, r);
    // The session endpoint reports an anonymous caller with 200, whereas the protected one refuses
    // with 401.
    EXPECT_EQ(probe.result_int(), identified ? 200u : 401u) << c.label;
    EXPECT_EQ(probe.body(), identified ? "{\"status\":\"authenticated\"}\n"
                                       : "{\"error\":\"authentication required\"}\n")
        << c.label;
  }
}

// Once a user header is set up, the credential alone names nobody: a request with the right token
// but no usable name is anonymous, where the test above gives sso-owner. Usable means exactly one
// header, not empty, at most 64 bytes, and without blanks, quotes or bytes outside ASCII.
TEST_F(AuthEndpoints, AUserHeaderNamesThePersonOnlyBehindAVerifiedCredential) {
  AppParts parts = partsWith(demo);
  // The list of editors counts for demo accounts too: zadu is in it and so gets the role editor
  // here, but author in the other tests.
  parts.identityRules = {.userHeader = "X-SSO-User", .editors = {"alice", "zadu"}};
  parts.loginUrl = "https://sso.example.org/login";
  const AppServices named{std::move(parts)};
  // The longest name that is accepted. One more byte makes the caller anonymous; the name is not
  // cut to fit.
  const std::string sixtyFour(64, 'a');
  struct Case {
    const char* label;
    Fields fields;
    std::string want;  // the answer's members after "authenticated"; empty: anonymous
  };
  const std::string anonymous = R"("canEdit":false,"username":"")";
  // clang-format off
  const std::vector<Case> cases = {
      {"user header without a credential", {{"X-SSO-User", "alice"}}, ""},
      {"user header with a wrong credential",
       {{"X-SSO-Token", "wrong"}, {"X-SSO-User", "alice"}}, ""},
      {"credential without a user header", {{"X-SSO-Token", kSSOToken}}, ""},
      {"editor behind the proxy", {{"X-SSO-Token", kSSOToken}, {"X-SSO-User", "alice"}},
       R"("canEdit":true,"username":"alice","role":"editor")"},
      {"author behind the proxy", {{"X-SSO-Token", kSSOToken}, {"X-SSO-User", "bob"}},
       R"("canEdit":true,"username":"bob","role":"author")"},
      {"cookie credential names the person too",
       {{"Cookie", std::string("sso=") + kSSOToken}, {"X-SSO-User", "b.o_b@x-y"}},
       R"("canEdit":true,"username":"b.o_b@x-y","role":"author")"},
      {"names compare byte for byte", {{"X-SSO-Token", kSSOToken}, {"X-SSO-User", "Alice"}},
       R"("canEdit":true,"username":"Alice","role":"author")"},
      {"64 bytes", {{"X-SSO-Token", kSSOToken}, {"X-SSO-User", sixtyFour}},
       R"("canEdit":true,"username":")" + sixtyFour + R"(","role":"author")"},
      {"65 bytes", {{"X-SSO-Token", kSSOToken}, {"X-SSO-User", sixtyFour + "a"}}, ""},
      {"empty name", {{"X-SSO-Token", kSSOToken}, {"X-SSO-User", ""}}, ""},
      {"blank inside", {{"X-SSO-Token", kSSOToken}, {"X-SSO-User", "al ice"}}, ""},
      {"quote", {{"X-SSO-Token", kSSOToken}, {"X-SSO-User", "al\"ice"}}, ""},
      {"non-ASCII", {{"X-SSO-Token", kSSOToken}, {"X-SSO-User", "\xc3\xa9mile"}}, ""},
      {"two user headers",
       {{"X-SSO-Token", kSSOToken}, {"X-SSO-User", "bob"}, {"X-SSO-User", "alice"}}, ""},
      {"demo editor", {{"Authorization", "Bearer " + token}},
       R"("canEdit":true,"username":"zadu","role":"editor")"},
      {"demo token wins over the user header",
       {{"Authorization", "Bearer " + token}, {"X-SSO-Token", kSSOToken}, {"X-SSO-User", "bob"}},
       R"("canEdit":true,"username":"zadu","role":"editor")"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const http::Response session =
        call(named, kSession, request("GET", "/api/auth/session", {}, c.fields, ""));
    const bool identified = !c.want.empty();
    // The login address comes last whether or not the caller is known. For bob the text is put
    // together from "true,", his members and the address, and for a refused name from "false,",
    // the anonymous members and the address.
    EXPECT_EQ(session.body(), std::string("{\"authenticated\":") +
                                  (identified ? "true," + c.want : "false," + anonymous) +
                                  R"(,"loginUrl":"https://sso.example.org/login"})" + "\n")
        << c.label;
  }
}

// Called directly, these two do not look at the method, unlike the demo endpoints, which check it
// themselves.
TEST_F(AuthEndpoints, SessionAndProtectedAnswerEveryMethod) {
  for (const char* method : {"GET", "POST", "DELETE", "PUT"}) {
    const http::Response anonymous = call(inDemo, kSession, request(method, "/"));
    EXPECT_EQ(anonymous.body(), "{\"authenticated\":false,\"canEdit\":false,\"username\":\"\"}\n")
        << method;
    const auto r = request(method, "/", {}, {{"Authorization", "Bearer " + token}}, "");
    EXPECT_EQ(call(inDemo, kProtected, r).result_int(), 200u) << method;
  }
}

TEST_F(AuthEndpoints, UsersListsTheAccountsWithoutPasswords) {
  const http::Response w = call(inDemo, kUsers, request("GET", "/api/auth/users"));
  EXPECT_EQ(w.result_int(), 200u);
  EXPECT_EQ(w[http::beast::field::content_type], "application/json");
  // The list does not come from the passwords: the fixture gives gopher none and yet it is listed,
  // and zadu stands before tux, against the order of the map.
  EXPECT_EQ(w.body(),
            "{\"items\":[{\"username\":\"zadu\",\"name\":\"Zadu\"},"
            "{\"username\":\"tux\",\"name\":\"Tux\"},"
            "{\"username\":\"gopher\",\"name\":\"Gopher\"}]}\n");
}

// The method must match to the letter: HEAD is not taken for GET, and lower-case names are
// refused.
TEST_F(AuthEndpoints, DemoEndpointsAreNotFoundOutsideDemoOrWithAnotherMethod) {
  // These credentials are right, so a 404 can only come from the method or the missing registry.
  const std::string body = R"({"username":"zadu","password":"zadu-Pass"})";
  struct Case {
    const char* label;
    const AppServices& handler;
    Endpoint endpoint;
    const char* method;
  };
  const Case cases[] = {
      {"users outside demo", outsideDemo, kUsers, "GET"},
      {"users POST", inDemo, kUsers, "POST"},
      {"users HEAD", inDemo, kUsers, "HEAD"},
      {"users lower-case get", inDemo, kUsers, "get"},
      {"sudo outside demo", outsideDemo, kSignIn, "POST"},
      {"sudo GET", inDemo, kSignIn, "GET"},
      {"sudo PUT", inDemo, kSignIn, "PUT"},
      {"sudo lower-case post", inDemo, kSignIn, "post"},
      {"logout outside demo", outsideDemo, kSignOut, "POST"},
      {"logout GET", inDemo, kSignOut, "GET"},
      {"logout DELETE", inDemo, kSignOut, "DELETE"},
  };
  for (const Case& c : cases) {
    expectNotFound(call(c.handler, c.endpoint, request(c.method, "/api/auth/x", {}, {}, body)),
                   c.label);
  }
}

TEST_F(AuthEndpoints, SudoSignsInAndAnswersTheTokenAndAccount) {
  // A token is 48 lower-case hex digits. The group catches it for the checks below.
  const std::regex reply(
      R"re(\{"token":"([0-9a-f]{48})","user":\{"username":"zadu","name":"Zadu"\}\}\n)re");
  // All of these sign in as zadu. The user name is trimmed and its case ignored, member names
  // match in any case and the last of two wins, unknown members are skipped, and what follows the
  // first JSON value is not read.
  const char* bodies[] = {
      R"({"username":"zadu","password":"zadu-Pass"})",
      R"({"username":"  ZADU \t","password":"zadu-Pass"})",
      R"({"USERNAME":"zadu","PassWord":"zadu-Pass"})",
      R"({"username":"nobody","Username":"zadu","password":"zadu-Pass"})",
      R"({"password":"zadu-Pass","username":"zadu","extra":[1,{"a":null}]})",
      R"(  {"username":"zadu","password":"zadu-Pass"} trailing bytes)",
  };
  for (const char* body : bodies) {
    const http::Response w = call(inDemo, kSignIn, request("POST", "/api/auth/sudo", {}, {}, body));
    EXPECT_EQ(w.result_int(), 200u) << body;
    EXPECT_EQ(w[http::beast::field::content_type], "application/json") << body;
    std::smatch match;
    // This has to stop the test on failure, since the token is taken from the match next.
    ASSERT_TRUE(std::regex_match(w.body(), match, reply)) << body << " -> " << w.body();
    const std::string issued = match[1];
    // Signing in opens a session of its own even though zadu already has one.
    EXPECT_NE(issued, token);
    const auto r =
        request("GET", "/api/auth/session", {}, {{"Authorization", "Bearer " + issued}}, "");
    EXPECT_EQ(
        call(inDemo, kSession, r).body(),
        "{\"authenticated\":true,\"canEdit\":true,\"username\":\"zadu\",\"role\":\"author\"}\n");
  }
}

// A body that parses but does not name an account with its password is 401. One that is not JSON,
// is not an object, or has a value of the wrong type is 400. A null counts as a missing value,
// both for the password and for the whole body. The password is neither trimmed nor matched
// without regard to case, and an empty one does not open gopher, which has none.
TEST_F(AuthEndpoints, SudoRefusesBadCredentialsAndBadBodies) {
  const std::string refused = "{\"error\":\"invalid demo credentials\"}\n";
  const std::string invalid = "{\"error\":\"invalid JSON\"}\n";
  struct Case {
    const char* body;
    unsigned status;
    const std::string& reply;
  };
  // All cases go to one registry, which asks for a wait after five failures, as the next test
  // shows. Five of them are refused attempts for zadu, so another one added here could be answered
  // with 429.
  const Case cases[] = {
      {R"({"username":"zadu","password":"wrong"})", 401, refused},
      {R"({"username":"zadu","password":"ZADU-PASS"})", 401, refused},
      {R"({"username":"zadu","password":" zadu-Pass "})", 401, refused},
      {R"({"username":"nobody","password":"zadu-Pass"})", 401, refused},
      {R"({"username":"gopher","password":""})", 401, refused},
      {R"({"username":"zadu"})", 401, refused},
      {R"({"username":"zadu","password":null})", 401, refused},
      {"null", 401, refused},
      {"{}", 401, refused},
      {"", 400, invalid},
      {"  \n", 400, invalid},
      {"not json", 400, invalid},
      {R"({"username":"zadu","password":"zadu-Pass")", 400, invalid},
      {R"(["zadu","zadu-Pass"])", 400, invalid},
      {R"("zadu")", 400, invalid},
      {R"({"username":"zadu","password":12345})", 400, invalid},
      {R"({"username":["zadu"],"password":"zadu-Pass"})", 400, invalid},
  };
  for (const Case& c : cases) {
    const http::Response w =
        call(inDemo, kSignIn, request("POST", "/api/auth/sudo", {}, {}, c.body));
    EXPECT_EQ(w.result_int(), c.status) << "'" << c.body << "'";
    EXPECT_EQ(w[http::beast::field::content_type], "application/json") << c.body;
    EXPECT_EQ(w.body(), c.reply) << "'" << c.body << "'";
  }
}

TEST_F(AuthEndpoints, SudoAfterFiveFailuresAsksToWaitEvenWithTheRightPassword) {
  const auto signIn = [&](const char* password) {
    return call(inDemo, kSignIn,
                request("POST", "/api/auth/sudo", {}, {},
                        std::string(R"({"username":"tux","password":")") + password + "\"}"));
  };
  // The fifth failure is still answered as wrong credentials; only the attempt after it is told to
  // wait.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn("wrong").result_int(), 401u) << i;
  // The right password is refused as well, so the answer does not tell whether a guess was
  // correct.
  for (const char* password : {"wrong", "tux pass"}) {
    const http::Response w = signIn(password);
    EXPECT_EQ(w.result_int(), 429u) << password;
    EXPECT_EQ(w[http::beast::field::content_type], "application/json");
    EXPECT_EQ(w.body(), "{\"error\":\"too many attempts\"}\n");
    // The wait is given in whole seconds and starts at a minute, so 59 allows for a second passing
    // during the test. A missing header reads as 0 and fails the lower bound.
    const int wait = std::atoi(std::string(w[http::beast::field::retry_after]).c_str());
    EXPECT_GE(wait, 59) << password;
    EXPECT_LE(wait, 60) << password;
  }
}

// Through the root handler: a token from the sign-in route opens both protected routes.
TEST_F(AuthEndpoints, RoutedSignInOpensTheProtectedPaths) {
  const auto root = appWith(demo);
  http::Response signIn;
  root->serve(
      request("POST", "/api/auth/sudo", {}, {}, R"({"username":"tux","password":"tux pass"})"),
      signIn);
  ASSERT_EQ(signIn.result_int(), 200u) << signIn.body();
  // The token starts after the ten characters of the opening text and is 48 characters long.
  const std::string issued = signIn.body().substr(std::string_view(R"({"token":")").size(), 48);
  const std::pair<const char*, const char*> routes[] = {
      {"/api/protected", "{\"status\":\"authenticated\"}\n"},
      {"/api/test/protected", "{\"status\":\"authenticated\"}\n"},
      {"/api/auth/session",
       "{\"authenticated\":true,\"canEdit\":true,\"username\":\"tux\",\"role\":\"author\"}\n"},
  };
  for (const auto& [path, want] : routes) {
    http::Response w;
    root->serve(request("GET", path, {}, {{"Authorization", "Bearer " + issued}}, ""), w);
    EXPECT_EQ(w.result_int(), 200u) << path;
    EXPECT_EQ(w.body(), want) << path;
  }
}

TEST_F(AuthEndpoints, LogoutEndsTheCallersSessionAndNoOther) {
  // A second session of the same account: ending the first must leave it open, so sessions end by
  // token and not by user.
  const std::string other = demo->login("zadu", "zadu-Pass").value().token;
  const auto logout = [&](const Fields& fields) {
    return call(inDemo, kSignOut, request("POST", "/api/auth/logout", {}, fields, ""));
  };
  const http::Response ended = logout({{"Authorization", "Bearer " + token}});
  EXPECT_EQ(ended.result_int(), 204u);
  EXPECT_EQ(ended.body(), "");
  const auto probe = [&](const std::string& t) {
    return call(inDemo, kProtected,
                request("GET", "/api/protected", {}, {{"Authorization", "Bearer " + t}}, ""))
        .result_int();
  };
  EXPECT_EQ(probe(token), 401u);
  EXPECT_EQ(probe(other), 200u);

  // None of these names an open demo session, so there is nothing to end and the answer is 401,
  // also for a caller whom single sign-on does know.
  const Fields refused[] = {
      {{"Authorization", "Bearer " + token}},  // already ended
      {},
      {{"Authorization", "Bearer " + std::string(48, '0')}},
      {{"X-SSO-Token", kSSOToken}},  // single sign-on has no session to end
  };
  for (const Fields& fields : refused) {
    const http::Response w = logout(fields);
    // The request without fields has no first element to print.
    EXPECT_EQ(w.result_int(), 401u) << (fields.empty() ? "" : fields[0].second);
    EXPECT_EQ(w.body(), "{\"error\":\"authentication required\"}\n");
  }
  EXPECT_EQ(probe(other), 200u);
}

// A registry whose sessions are shared through a store the test can take away.
class SharedAuthEndpoints : public AuthEndpoints {
 protected:
  // Must be declared before the registry, whose initializer hands it over, and the registry before
  // the token it issues.
  std::shared_ptr<testing::SharedSessionsDouble> sessions =
      std::make_shared<testing::SharedSessionsDouble>();
  std::shared_ptr<DemoAuth> shared = [this] {
    auto auth =
        std::make_shared<DemoAuth>(std::map<std::string, std::string>{{"zadu", "zadu-Pass"}});
    auth->shareSessions(sessions);
    return auth;
  }();
  // Opened by this registry, which can answer for it without asking the shared sessions. The tests
  // below rely on that.
  std::string known = shared->login("zadu", "zadu-Pass").value().token;
  // A session another instance opened: only the shared sessions know it.
  std::string unseen = [this] {
    // Put straight into the shared sessions, past the registry, so that only a lookup there can
    // find it. It has the length and digits of a real token.
    sessions->held[std::string(48, 'e')] = {"zadu", std::chrono::hours(1)};
    return std::string(48, 'e');
  }();
};

// The session endpoint answers an unknown caller with 200, but here it must not: with the lookup
// failing, the token may well belong to someone. A text that does not look like a token is refused
// without a lookup, and a valid single sign-on credential still lets the request through.
TEST_F(SharedAuthEndpoints, ATokenThatCannotBeCheckedIsStoreUnavailableNeverNobody) {
  // Switched off only now, since the fixture had to sign in first.
  sessions->down = true;
  const auto root = appWith(shared);
  const std::string unavailable = "{\"error\":\"store unavailable\"}\n";
  struct Case {
    const char* method;
    const char* path;
    Fields fields;
    unsigned status;
  };
  // clang-format off
  const Case cases[] = {
      {"GET", "/api/auth/session", {{"Authorization", "Bearer " + unseen}}, 503},
      {"GET", "/api/protected", {{"Authorization", "Bearer " + unseen}}, 503},
      {"POST", "/api/content", {{"Authorization", "Bearer " + unseen}}, 503},
      {"PUT", "/api/content/arrays-in-bash", {{"Authorization", "Bearer " + unseen}}, 503},
      {"DELETE", "/api/content/arrays-in-bash", {{"Authorization", "Bearer " + unseen}}, 503},
      {"POST", "/api/auth/logout", {{"Authorization", "Bearer " + unseen}}, 503},
      // What needs no database still answers.
      {"GET", "/api/auth/session", {{"Authorization", "Bearer " + known}}, 200},
      {"GET", "/api/protected", {{"Authorization", "Bearer " + unseen}, {"X-SSO-Token", kSSOToken}}, 200},
      {"GET", "/api/protected", {{"Authorization", "Bearer not-a-token"}}, 401},
      {"GET", "/api/protected", {}, 401},
  };
  // clang-format on
  for (const Case& c : cases) {
    http::Response w;
    root->serve(request(c.method, c.path, {}, c.fields, "{}"), w);
    const std::string label = std::string(c.method) + " " + c.path + " " +
                              (c.fields.empty() ? "" : c.fields.back().second);
    EXPECT_EQ(w.result_int(), c.status) << label << ": " << w.body();
    if (c.status == 503) {
      EXPECT_EQ(w.body(), unavailable) << label;
    }
  }
}

// The question is put before the request is served and answered from its method, path and token.
// Signing out may wait even for a session opened here or without any token, while asking for the
// session waits only when the token is not known here.
TEST_F(SharedAuthEndpoints, OnlyRequestsThatMustAskTheSharedSessionsMayWait) {
  struct Case {
    const char* method;
    const char* path;
    // Points at a string of the fixture or the test, and the label below tells the known token by
    // its address.
    const std::string* token;  // null: no Authorization
    bool shares;               // the registry shares its sessions
    bool waits;
  };
  // A token nobody was given. Only the shared sessions can tell that, so it may wait just like the
  // unseen one.
  const std::string invented(48, '1');
  // clang-format off
  const Case cases[] = {
      {"GET", "/api/auth/session", &unseen, true, true},
      {"GET", "/api/auth/session", &invented, true, true},
      {"GET", "/api/auth/session", &known, true, false},
      {"GET", "/api/auth/session", nullptr, true, false},
      {"GET", "/api/protected", &unseen, true, true},
      {"GET", "/api/test/protected", &unseen, true, true},
      {"POST", "/api/content", &unseen, true, true},
      {"PUT", "/api/content/arrays-in-bash", &unseen, true, true},
      {"DELETE", "/api/content/arrays-in-bash", &unseen, true, true},
      {"POST", "/api/auth/logout", &known, true, true},
      {"POST", "/api/auth/logout", nullptr, true, true},
      // Reads of articles ask who is calling: what they show depends on it; others never do.
      {"GET", "/api/content", &unseen, true, true},
      {"GET", "/api/content/arrays-in-bash", &unseen, true, true},
      {"GET", "/api/content", nullptr, true, false},
      {"GET", "/health", &unseen, true, false},
      {"GET", "/feed.xml", &unseen, true, false},
      {"POST", "/api/auth/sudo", &unseen, true, false},
      // Sessions held only here never wait.
      {"GET", "/api/auth/session", &unseen, false, false},
      {"POST", "/api/auth/logout", &token, false, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    Fields fields;
    if (c.token != nullptr) fields.emplace_back("Authorization", "Bearer " + *c.token);
    // The plain registry keeps its sessions in memory, so the same requests must not be reported
    // as waiting.
    const auto h = appWith(c.shares ? shared : demo);
    EXPECT_EQ(h->mayWait(request(c.method, c.path, {}, fields, "")), c.waits)
        << c.method << " " << c.path << (c.token == &known ? " known" : "")
        << (c.shares ? "" : " in memory");
  }
  // With no registry the token is not looked up at all.
  EXPECT_FALSE(appWith(nullptr)->mayWait(
      request("GET", "/api/auth/session", {}, {{"Authorization", "Bearer " + unseen}}, "")));
}

}  // namespace
}  // namespace vemra
