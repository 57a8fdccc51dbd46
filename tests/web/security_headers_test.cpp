// The headers that confine what a page may do: the policy names exactly the document's inline
// scripts by hash, and every reply of the application carries all three headers.

#include "web/security_headers.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/sha256.hpp"
#include "http/embedded_files.hpp"
#include "support/layers.hpp"
#include "web/app.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::request;

// The part of the policy that does not depend on the document. It starts with the semicolon that
// ends script-src, so the hashes can be put in directly before it.
constexpr std::string_view kTail =
    "; style-src 'self'; img-src 'self' https: data:; object-src 'none'; base-uri 'self'; "
    "form-action 'self'; frame-ancestors 'self'";

// One source with its leading space, ready to be appended after 'self'.
std::string hashOf(std::string_view script) { return " 'sha256-" + *sha256Base64(script) + "'"; }

TEST(SecurityHeaders, ThePolicyAllowsTheDocumentsInlineScriptsByHash) {
  // The line breaks and the indent belong to the hashed text. A browser hashes the content of the
  // element exactly as it stands, so a hash over trimmed text would match nothing and the script
  // would be blocked.
  const std::string theme = "\n  document.documentElement.dataset.theme = 'dark';\n";
  const struct {
    const char* name;
    std::string document;
    std::string scripts;
  } cases[] = {
      {"no document", "", ""},
      {"inline script", "<head><script>" + theme + "</script></head>", hashOf(theme)},
      {"upper-case tag, module type", "<SCRIPT type=module>" + theme + "</Script>", hashOf(theme)},
      {"two inline scripts", "<script>a()</script><script type=\"text/javascript\">b()</script>",
       hashOf("a()") + hashOf("b()")},
      {"scripts that load a file or hold data",
       "<script type=\"module\" crossorigin src=\"/assets/index.js\"></script>"
       "<script type=\"application/json\" id=\"article-data\">{}</script>",
       ""},
      {"a data-src attribute is no src", "<script data-src=\"x\">c()</script>", hashOf("c()")},
      {"unterminated script", "<script>d()", ""},
  };
  for (const auto& c : cases) {
    // Hashes follow the order of the scripts in the document. A script loaded from the site is
    // covered by 'self' and JSON data is never run, so neither adds one, and a script that is
    // never closed adds none either.
    EXPECT_EQ(contentSecurityPolicy(c.document),
              "default-src 'self'; script-src 'self'" + c.scripts + std::string(kTail))
        << c.name;
  }
}

constexpr const char* kIndex =
    "<!doctype html><head><script>t()</script></head><div id=\"root\"></div>";
const EmbeddedFile kAssets[] = {{"assets/index-abc.js", "x()"}, {"index.html", kIndex}};

TEST(SecurityHeaders, EveryReplyCarriesThem) {
  const auto root = testing_web::appOver(std::make_shared<testing_web::FakeStore>(),
                                         std::make_shared<testing_web::FakeVerifier>(), nullptr,
                                         AssetTree(kAssets));
  // Written out as the head of the served page, with the feed link that kIndex lacks. Neither the
  // link nor the missing div is a script, so the hash of "t()" alone decides this policy.
  const std::string policy = contentSecurityPolicy(
      "<!doctype html><head><script>t()</script>"
      "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/feed.xml\"></head>");
  // The rows leave the application in different ways: as a page, an unknown path, a file, API
  // replies, a preflight, a redirect, the health answer and a deletion without an identity.
  // Headers set in one endpoint alone would miss the others.
  const struct {
    const char* method;
    const char* path;
  } cases[] = {{"GET", "/content"},
               {"GET", "/nonsense"},
               {"GET", "/assets/index-abc.js"},
               {"GET", "/api/content/categories"},
               {"GET", "/api/content/none"},
               {"OPTIONS", "/api/content"},
               {"GET", "/content//x"},
               {"GET", "/health"},
               {"DELETE", "/api/content/x"}};
  for (const auto& c : cases) {
    const http::Response w = testing_web::serve(*root, request(c.method, c.path));
    const std::string label = std::string(c.method) + " " + c.path;
    EXPECT_EQ(field(w, "Content-Security-Policy"), policy) << label;
    EXPECT_EQ(field(w, "X-Content-Type-Options"), "nosniff") << label;
    EXPECT_EQ(field(w, "Referrer-Policy"), "strict-origin-when-cross-origin") << label;
  }
}

}  // namespace
}  // namespace vemra
