/*
 * Checks the cross-origin headers on answers that pass through the root handler to an endpoint and
 * on OPTIONS requests that the layer answers itself. The tests build a root with
 * testing_web::appOver over a fake store and a fake verifier, serve requests through it, and give
 * each response to expectCrossOriginHeaders. The list of allowed request headers follows the
 * verifier's header name, so callers pass it to that helper, which fixes the other values.
 */
#include "web/cors.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/layers.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::request;

// The layer sends this configured value back whatever Origin the request names: requests below
// carry another site's origin, or none, and the expected header stays the same. Refusing a
// mismatch is left to the browser.
constexpr const char* kOrigin = "https://app.example";
constexpr const char* kMethods = "GET, POST, PUT, DELETE, OPTIONS";

void expectCrossOriginHeaders(const http::Response& w, const std::string& allowedHeaders,
                              const std::string& label) {
  EXPECT_EQ(field(w, "Access-Control-Allow-Origin"), kOrigin) << label;
  EXPECT_EQ(field(w, "Vary"), "Origin") << label;
  EXPECT_EQ(field(w, "Access-Control-Allow-Headers"), allowedHeaders) << label;
  EXPECT_EQ(field(w, "Access-Control-Allow-Methods"), kMethods) << label;
  EXPECT_EQ(field(w, "Access-Control-Expose-Headers"), "ETag, Location") << label;
  // Counted rather than compared with an empty string, so that a header sent with an empty value
  // would fail too.
  EXPECT_EQ(w.count("Access-Control-Allow-Credentials"), 0u) << label;
  EXPECT_EQ(w.count("Access-Control-Max-Age"), 0u) << label;
}

TEST(CorsLayer, AllowedHeadersNameTheSingleSignOnHeaderUnlessItIsAuthorization) {
  // The header name is compared with Authorization whole and without regard to case:
  // "aUtHoRiZaTiOn" adds nothing, while "Authorization2" is appended. An appended name keeps the
  // letter case it was given, as "x-proxy-user" shows.
  const struct {
    std::string ssoHeader;
    std::string want;
  } cases[] = {
      {"X-SSO-Token", "Content-Type, Authorization, If-Match, X-SSO-Token"},
      {"x-proxy-user", "Content-Type, Authorization, If-Match, x-proxy-user"},
      {"", "Content-Type, Authorization, If-Match"},
      {"Authorization", "Content-Type, Authorization, If-Match"},
      {"authorization", "Content-Type, Authorization, If-Match"},
      {"AUTHORIZATION", "Content-Type, Authorization, If-Match"},
      {"aUtHoRiZaTiOn", "Content-Type, Authorization, If-Match"},
      {"Authorization2", "Content-Type, Authorization, If-Match, Authorization2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(corsAllowedHeaders(c.ssoHeader), c.want) << c.ssoHeader;
  }
}

// Every other method (OPTIONS in another letter case too) reaches the endpoint, which answers
// /health whatever the method.
TEST(CorsLayer, PassesOtherMethodsOnWithTheFiveHeaders) {
  const auto root = testing_web::appOver(std::make_shared<testing_web::FakeStore>(),
                                         std::make_shared<testing_web::FakeVerifier>(), nullptr,
                                         std::nullopt, kOrigin);
  for (const char* method : {"GET", "POST", "PUT", "DELETE", "options"}) {
    http::Response w;
    // A value set before the layer runs is replaced, not repeated.
    w.set("Vary", "Accept");
    root->serve(request(method, "/health", "", {{"Origin", "https://evil.example"}}), w);
    EXPECT_EQ(w.result_int(), 200u) << method;
    EXPECT_EQ(w.body(), "{\"status\":\"ok\"}\n") << method;
    EXPECT_EQ(w.count("Vary"), 1u) << method;
    expectCrossOriginHeaders(w, "Content-Type, Authorization, If-Match, X-SSO-Token", method);
  }
}

// OPTIONS through the handler set's root: answered by the layer on any path, before routing,
// identity or the store.
TEST(CorsLayer, OptionsIsAnsweredBeforeAnyEndpoint) {
  auto store = std::make_shared<testing_web::FakeStore>();
  auto sso = std::make_shared<testing_web::FakeVerifier>();
  const auto root = testing_web::appOver(store, sso, nullptr, std::nullopt, kOrigin);
  const std::vector<std::string> paths = {
      "/health",           "/api/content",   "/api/content/go-intro",
      "/api/auth/session", "/api/protected", "/api/auth/sudo",
      "/no/such/route",    "/api//content",  "/",
  };
  for (const std::string& path : paths) {
    const http::Response w = testing_web::serve(
        *root, request("OPTIONS", path, "",
                       {{"Origin", "https://other.example"}, {"X-Test-Identity", "1"}}));
    EXPECT_EQ(w.result_int(), 204u) << path;
    EXPECT_EQ(w.body(), "") << path;
    // A 204 has no body, so there is no content type to state.
    EXPECT_EQ(w.count("Content-Type"), 0u) << path;
    expectCrossOriginHeaders(w, "Content-Type, Authorization, If-Match, X-SSO-Token", path);
  }
  // Checked once after all the paths: a single lookup or identity check on any of them would leave
  // a count above zero.
  EXPECT_EQ(store->calls, 0);
  EXPECT_EQ(sso->asked, 0);
}

TEST(CorsLayer, RootUsesTheVerifiersHeaderName) {
  auto store = std::make_shared<testing_web::FakeStore>();
  // The lower-case name shows that the list is built from the verifier: it matches the
  // Authorization already listed, so no fourth name is added, where the default verifier gives
  // X-SSO-Token.
  const auto root =
      testing_web::appOver(store, std::make_shared<testing_web::FakeVerifier>("authorization"),
                           nullptr, std::nullopt, kOrigin);
  const http::Response w = testing_web::serve(*root, request("GET", "/health"));
  EXPECT_EQ(w.result_int(), 200u);
  expectCrossOriginHeaders(w, "Content-Type, Authorization, If-Match", "sso header authorization");
}

}  // namespace
}  // namespace vemra
