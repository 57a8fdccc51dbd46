/*
 * Checks what the catch-all route answers: an embedded file, the index document, a redirect of the
 * file server or a plain 404. Most tests build an App over one of the small file tables and send
 * requests through it, while two helper functions hold the expectations that many rows share. The
 * last test puts an article into the store double and reads the head of its page back with an HTML
 * parser, to see that the article's text arrives as text and not as markup.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/embedded_files.hpp"
#include "support/layers.hpp"
#include "support/xml_query.hpp"
#include "web/app.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::request;

constexpr const char* kIndex = "<!doctype html><div id=\"root\"></div>";
constexpr const char* kScript = "console.log('app');";

// File names are relative to the site's root and have no leading slash, unlike the request paths
// that lead to them.
const EmbeddedFile kWithIndex[] = {
    {"assets/index-abc.js", kScript},
    {"index.html", kIndex},
};
const EmbeddedFile kWithoutIndex[] = {
    {"assets/index-abc.js", kScript},
};

class SinglePageApp : public ::testing::Test {
 protected:
  // No value means that there is no tree at all, which is a different case from a tree without
  // index.html; both are tried below. The store is new for each call and holds no article, which
  // is why article pages are 404 in these tests.
  std::unique_ptr<http::RequestHandler> rootWith(std::optional<AssetTree> assets) {
    return testing_web::appOver(std::make_shared<testing_web::FakeStore>(),
                                std::make_shared<testing_web::FakeVerifier>(), nullptr,
                                std::move(assets));
  }
};

// The status is a parameter because the same document goes out with 200 and with 404. The body
// must equal kIndex byte for byte: that document has no head element, so it is served without the
// feed link that kSiteDocument shows.
void expectIndex(const http::Response& w, const std::string& label, unsigned status = 200) {
  EXPECT_EQ(w.result_int(), status) << label;
  EXPECT_EQ(field(w, "Content-Type"), "text/html; charset=utf-8") << label;
  EXPECT_EQ(field(w, "Cache-Control"), "no-cache") << label;
  EXPECT_EQ(field(w, "Access-Control-Allow-Origin"), "https://app.example") << label;
  EXPECT_EQ(w.body(), kIndex) << label;
}

// Tells the bare 404 from the one that carries the index, by its type and its text.
void expectPlainNotFound(const http::Response& w, const std::string& label) {
  EXPECT_EQ(w.result_int(), 404u) << label;
  EXPECT_EQ(field(w, "Content-Type"), "text/plain; charset=utf-8") << label;
  EXPECT_EQ(field(w, "X-Content-Type-Options"), "nosniff") << label;
  EXPECT_EQ(field(w, "Access-Control-Allow-Origin"), "https://app.example") << label;
  EXPECT_EQ(w.body(), "404 page not found\n") << label;
}

TEST_F(SinglePageApp, EveryPathThatNamesNoFileGetsTheIndex) {
  const auto root = rootWith(AssetTree(kWithIndex));
  // The application's own pages answer 200; every other path 404, with the same document, whose
  // application shows its not-found page. An article's page is 404 while no such article exists.
  const struct {
    const char* method;
    const char* path;
    unsigned status;
  } cases[] = {
      {"GET", "/", 200},
      {"POST", "/", 200},
      {"PUT", "/", 200},
      {"GET", "/content", 200},
      {"GET", "/write", 200},
      {"GET", "/protected", 200},
      {"GET", "/test", 200},
      {"GET", "/content/go-intro/history", 200},
      {"GET", "/content/go-intro/history/3", 200},
      {"GET", "/content/go-intro", 404},
      {"GET", "/content/go-intro/", 404},
      {"GET", "/content/go-intro/history/", 404},
      {"GET", "/content/go-intro/history/3/more", 404},
      {"GET", "/content/go-intro/edit", 404},
      {"GET", "/nonsense", 404},
      {"GET", "/writer", 404},
      {"GET", "/api/auth", 404},
      {"GET", "/api/nothing/here", 404},
      {"GET", "/health/", 404},
      {"GET", "/assets/", 404},
      {"GET", "/assets/index-abc.js/", 404},
      {"GET", "/index.htm", 404},
  };
  for (const auto& c : cases) {
    expectIndex(testing_web::serve(*root, request(c.method, c.path)),
                std::string(c.method) + " " + c.path, c.status);
  }
}

// A single slash decides between two answers: "/assets" is redirected here, while "/assets/" got
// the index with 404 in the test above.
TEST_F(SinglePageApp, NamedFilesGoToTheFileServer) {
  const auto root = rootWith(AssetTree(kWithIndex));
  const http::Response script = testing_web::serve(*root, request("GET", "/assets/index-abc.js"));
  EXPECT_EQ(script.result_int(), 200u);
  EXPECT_EQ(script.body(), kScript);
  // The number of seconds is 365 days, during which a browser may use the script without asking
  // again. A changed script therefore needs a new name, while the index, sent with "no-cache", is
  // checked before each reuse and can point to that name.
  EXPECT_EQ(field(script, "Cache-Control"), "public, max-age=31536000, immutable");
  EXPECT_EQ(field(script, "Access-Control-Allow-Origin"), "https://app.example");

  // A folder and the document by name are the file server's redirects, not the index.
  EXPECT_EQ(testing_web::serve(*root, request("GET", "/assets")).result_int(), 301u);
  EXPECT_EQ(testing_web::serve(*root, request("GET", "/index.html")).result_int(), 301u);
}

TEST_F(SinglePageApp, WithoutTreeOrIndexTheFallbackIsNotFound) {
  // Without a tree even the script's address is 404. With a tree that merely lacks index.html,
  // further down, just the fallback is lost.
  const auto noTree = rootWith(std::nullopt);
  for (const char* path : {"/", "/content/go-intro", "/assets/index-abc.js"}) {
    expectPlainNotFound(testing_web::serve(*noTree, request("GET", path)),
                        std::string("no tree ") + path);
  }

  const auto noIndex = rootWith(AssetTree(kWithoutIndex));
  for (const char* path : {"/", "/content/go-intro", "/assets/"}) {
    expectPlainNotFound(testing_web::serve(*noIndex, request("GET", path)),
                        std::string("no index ") + path);
  }
  // Named files are still served.
  const http::Response script =
      testing_web::serve(*noIndex, request("GET", "/assets/index-abc.js"));
  EXPECT_EQ(script.result_int(), 200u);
  EXPECT_EQ(script.body(), kScript);
}

// Has a head with a title, unlike kIndex, so there is a place for added tags and a title to be
// replaced.
constexpr const char* kBuiltDocument =
    "<!doctype html>\n<html lang=\"en\">\n  <head>\n    <title>Site</title>\n  </head>\n"
    "  <body><div id=\"root\"></div></body>\n</html>\n";
// The built document with the feed link the server adds to every page.
constexpr const char* kSiteDocument =
    "<!doctype html>\n<html lang=\"en\">\n  <head>\n    <title>Site</title>\n"
    "    <link rel=\"alternate\" type=\"application/atom+xml\" href=\"/feed.xml\">\n"
    "  </head>\n  <body><div id=\"root\"></div></body>\n</html>\n";
const EmbeddedFile kWithHead[] = {{"index.html", kBuiltDocument}};

TEST_F(SinglePageApp, ArticlePagesCarryTheArticlesPreviewTagsEscaped) {
  auto store = std::make_shared<testing_web::FakeStore>();
  Content article;
  article.slug = "markup-title";
  // Title and summary hold the characters with a meaning in HTML text or attributes: angle
  // brackets, ampersand and quotes. The same title goes into an element and into an attribute.
  article.title = "<script>alert(1)</script> \"Quotes\" & 'more'";
  article.summary = "A summary with <b>tags</b> & \"quotes\"";
  store->items.push_back(article);
  const App root(AppParts{.store = store,
                          .answers = testing_web::freshAnswers(store),
                          .assets = AssetTree(kWithHead),
                          .sso = std::make_shared<testing_web::FakeVerifier>(),
                          .demo = nullptr,
                          .publicUrl = "https://backlog.example.org"},
                 "https://app.example");

  const http::Response w = testing_web::serve(root, request("GET", "/content/markup-title"));
  EXPECT_EQ(w.result_int(), 200u);
  EXPECT_EQ(field(w, "Cache-Control"), "no-cache");
  const std::string& page = w.body();
  // The built document has no script or bold element of its own, so a raw one could come only from
  // the article's text.
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // Read back by an HTML parser, every tag holds exactly the article's text.
  const auto read = [&](const std::string& expression) {
    // A failed read becomes a text that equals none of the expected values. It then shows up as an
    // ordinary mismatch that names the expression.
    return testing::xpath(page, expression, true).value_or("<no parse>");
  };
  const std::string url = "https://backlog.example.org/content/markup-title";
  EXPECT_EQ(read("string(/html/head/title)"), article.title);
  // The article's title has to replace "Site" from the built document. If it were added beside it,
  // the count would be 2.
  EXPECT_EQ(read("count(//title)"), "1");
  EXPECT_EQ(read("string(//meta[@name='description']/@content)"), article.summary);
  EXPECT_EQ(read("string(//link[@rel='canonical']/@href)"), url);
  EXPECT_EQ(read("string(//meta[@property='og:title']/@content)"), article.title);
  EXPECT_EQ(read("string(//meta[@property='og:description']/@content)"), article.summary);
  EXPECT_EQ(read("string(//meta[@property='og:type']/@content)"), "article");
  EXPECT_EQ(read("string(//meta[@property='og:url']/@content)"), url);
  EXPECT_EQ(read("string(//link[@rel='alternate']/@href)"), "/feed.xml");
  EXPECT_EQ(read("count(//div[@id='root'])"), "1");

  // Every other page, an unknown article's included, is the site's own document.
  const struct {
    const char* path;
    unsigned status;
  } others[] = {{"/", 200},
                {"/content", 200},
                {"/protected", 200},
                {"/content/unknown", 404},
                {"/content/markup-title/", 404},
                {"/content/Markup-Title", 404}};
  // The slug in a page's address has to match exactly: a trailing slash or capital letters make it
  // an unknown article. These pages must equal the site's document in full, so a preview tag left
  // on one of them would fail here.
  for (const auto& c : others) {
    const http::Response other = testing_web::serve(root, request("GET", c.path));
    EXPECT_EQ(other.result_int(), c.status) << c.path;
    EXPECT_EQ(other.body(), kSiteDocument) << c.path;
  }
}

}  // namespace
}  // namespace vemra
