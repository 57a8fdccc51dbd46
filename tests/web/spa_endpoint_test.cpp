#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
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

const EmbeddedFile kWithIndex[] = {
    {"assets/index-abc.js", kScript},
    {"index.html", kIndex},
};
const EmbeddedFile kWithoutIndex[] = {
    {"assets/index-abc.js", kScript},
};

class SinglePageApp : public ::testing::Test {
 protected:
  std::unique_ptr<http::RequestHandler> rootWith(std::optional<AssetTree> assets) {
    return testing_web::appOver(std::make_shared<testing_web::FakeStore>(),
                                std::make_shared<testing_web::FakeVerifier>(), nullptr,
                                std::move(assets));
  }
};

void expectIndex(const http::Response& w, const std::string& label, unsigned status = 200) {
  EXPECT_EQ(w.result_int(), status) << label;
  EXPECT_EQ(field(w, "Content-Type"), "text/html; charset=utf-8") << label;
  EXPECT_EQ(field(w, "Cache-Control"), "no-cache") << label;
  EXPECT_EQ(field(w, "Access-Control-Allow-Origin"), "https://app.example") << label;
  EXPECT_EQ(w.body(), kIndex) << label;
}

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

TEST_F(SinglePageApp, NamedFilesGoToTheFileServer) {
  const auto root = rootWith(AssetTree(kWithIndex));
  const http::Response script = testing_web::serve(*root, request("GET", "/assets/index-abc.js"));
  EXPECT_EQ(script.result_int(), 200u);
  EXPECT_EQ(script.body(), kScript);
  EXPECT_EQ(field(script, "Cache-Control"), "public, max-age=31536000, immutable");
  EXPECT_EQ(field(script, "Access-Control-Allow-Origin"), "https://app.example");

  // A folder and the document by name are the file server's redirects, not the index.
  EXPECT_EQ(testing_web::serve(*root, request("GET", "/assets")).result_int(), 301u);
  EXPECT_EQ(testing_web::serve(*root, request("GET", "/index.html")).result_int(), 301u);
}

TEST_F(SinglePageApp, WithoutTreeOrIndexTheFallbackIsNotFound) {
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

constexpr const char* kBuiltDocument =
    "<!doctype html>\n<html lang=\"en\">\n  <head>\n    <title>Site</title>\n  </head>\n"
    "  <body><div id=\"root\"></div></body>\n</html>\n";
// The built document with the feed link, named by the site's title, that the server adds to every
// page.
constexpr const char* kSiteDocument =
    "<!doctype html>\n<html lang=\"en\">\n  <head>\n    <title>Site</title>\n"
    "    <link rel=\"alternate\" type=\"application/atom+xml\" title=\"Site\" "
    "href=\"/feed.xml\">\n"
    "  </head>\n  <body><div id=\"root\"></div></body>\n</html>\n";
const EmbeddedFile kWithHead[] = {{"index.html", kBuiltDocument}};

// A built document that names its encoding, as the application's does, so that a parser reads
// the text beyond ASCII as it is sent.
const EmbeddedFile kWithEncoding[] = {
    {"index.html",
     "<!doctype html>\n<html lang=\"en\">\n  <head>\n    <meta charset=\"UTF-8\">\n"
     "    <title>Site</title>\n  </head>\n  <body><div id=\"root\"></div></body>\n</html>\n"}};

// An app over `store` with the built document of `files`, at a fixed public address.
App appWithHead(const std::shared_ptr<testing_web::FakeStore>& store,
                std::span<const EmbeddedFile> files = kWithEncoding) {
  return App(AppParts{.store = store,
                      .answers = testing_web::freshAnswers(store),
                      .assets = AssetTree(files),
                      .sso = std::make_shared<testing_web::FakeVerifier>(),
                      .demo = nullptr,
                      .publicUrl = "https://backlog.example.org"},
             "https://app.example");
}

TEST_F(SinglePageApp, ArticlePagesCarryTheArticlesPreviewTagsEscaped) {
  auto store = std::make_shared<testing_web::FakeStore>();
  Content article;
  article.slug = "markup-title";
  article.title = "<script>alert(1)</script> \"Quotes\" & 'more'";
  article.summary = "A summary with <b>tags</b> & \"quotes\"";
  store->items.push_back(article);
  const App root = appWithHead(store, kWithHead);

  const http::Response w = testing_web::serve(root, request("GET", "/content/markup-title"));
  EXPECT_EQ(w.result_int(), 200u);
  EXPECT_EQ(field(w, "Cache-Control"), "no-cache");
  const std::string& page = w.body();
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // Read back by an HTML parser, every tag holds exactly the article's text.
  const auto read = [&](const std::string& expression) {
    return testing::xpath(page, expression, true).value_or("<no parse>");
  };
  const std::string url = "https://backlog.example.org/content/markup-title";
  EXPECT_EQ(read("string(/html/head/title)"), article.title);
  EXPECT_EQ(read("count(//title)"), "1");
  EXPECT_EQ(read("string(//meta[@name='description']/@content)"), article.summary);
  EXPECT_EQ(read("string(//link[@rel='canonical']/@href)"), url);
  EXPECT_EQ(read("string(//meta[@property='og:title']/@content)"), article.title);
  EXPECT_EQ(read("string(//meta[@property='og:description']/@content)"), article.summary);
  EXPECT_EQ(read("string(//meta[@property='og:type']/@content)"), "article");
  EXPECT_EQ(read("string(//meta[@property='og:url']/@content)"), url);
  EXPECT_EQ(read("string(//meta[@property='og:site_name']/@content)"), "Site");
  EXPECT_EQ(read("string(//meta[@name='twitter:card']/@content)"), "summary");
  EXPECT_EQ(read("count(//meta[@property='article:published_time'])"), "0");
  EXPECT_EQ(read("count(//meta[@property='article:author'])"), "0");
  EXPECT_EQ(read("string(//link[@rel='alternate']/@href)"), "/feed.xml");
  EXPECT_EQ(read("count(//div[@id='root'])"), "1");

  // Every other page, an unknown article's included, is the site's own document.
  const struct {
    const char* path;
    unsigned status;
  } others[] = {{"/protected", 200},
                {"/content/unknown", 404},
                {"/content/markup-title/", 404},
                {"/content/Markup-Title", 404}};
  for (const auto& c : others) {
    const http::Response other = testing_web::serve(root, request("GET", c.path));
    EXPECT_EQ(other.result_int(), c.status) << c.path;
    EXPECT_EQ(other.body(), kSiteDocument) << c.path;
  }
}

// What a link preview reads from a page: the named tag's content, or the count of tags so
// named when there are none.
std::string previewTag(const http::Response& w, const std::string& tag) {
  const std::string attribute = tag.starts_with("og:") || tag.starts_with("article:")
                                    ? "@property='" + tag + "'"
                                    : "@name='" + tag + "'";
  return testing::xpath(w.body(), "string(//meta[" + attribute + "]/@content)", true)
      .value_or("<no parse>");
}

TEST_F(SinglePageApp, ArticlePreviewsNameTheSiteThePublicationAndTheAuthor) {
  auto store = std::make_shared<testing_web::FakeStore>();
  const auto add = [&](std::string slug, std::string summary, std::string body) {
    Content c;
    c.slug = std::move(slug);
    c.title = "T";
    c.summary = std::move(summary);
    c.body = std::move(body);
    c.author = "zadu";
    c.publishedAt = Time::withOffset(1714559400, 0, 7200);
    store->items.push_back(c);
  };
  const std::string longWords(60, 'w');
  add("with-summary", "The summary.", "The body. More body.");
  add("blank-summary", "  ", "# Heading\n\nFirst *one* &amp; <x>. Second one.\n\nNext.");
  add("asks", "", "Why? Because.");
  add("one-line", "", "No full stop at the end");
  add("long", "", longWords + " " + longWords + " " + longWords + " " + longWords);
  add("no-body", "", "");
  const App root = appWithHead(store);
  const struct {
    const char* slug;
    std::string description;
  } cases[] = {
      {"with-summary", "The summary."},
      {"blank-summary", "First one & <x>."},
      {"asks", "Why?"},
      {"one-line", "No full stop at the end"},
      {"long", longWords + " " + longWords + " " + longWords + "…"},
      {"no-body", ""},
  };
  for (const auto& c : cases) {
    const http::Response w =
        testing_web::serve(root, request("GET", std::string("/content/") + c.slug));
    ASSERT_EQ(w.result_int(), 200u) << c.slug;
    EXPECT_EQ(previewTag(w, "description"), c.description) << c.slug;
    EXPECT_EQ(previewTag(w, "og:description"), c.description) << c.slug;
    EXPECT_EQ(previewTag(w, "og:site_name"), "Site") << c.slug;
    EXPECT_EQ(previewTag(w, "twitter:card"), "summary") << c.slug;
    EXPECT_EQ(previewTag(w, "article:published_time"), "2024-05-01T12:30:00+02:00") << c.slug;
    EXPECT_EQ(previewTag(w, "article:author"), "zadu") << c.slug;
  }
}

// The front page is the list, and each of its pages has an address of its own.
TEST_F(SinglePageApp, TheListPagesCarryTheSitesPreviewTags) {
  const App root = appWithHead(std::make_shared<testing_web::FakeStore>());
  const struct {
    const char* path;
    const char* query;
    const char* url;
  } cases[] = {
      {"/", "", "https://backlog.example.org/content"},
      {"/content", "", "https://backlog.example.org/content"},
      {"/content", "page=1", "https://backlog.example.org/content"},
      {"/content", "page=3", "https://backlog.example.org/content?page=3"},
      {"/content", "page=0", "https://backlog.example.org/content"},
      {"/content", "page=x", "https://backlog.example.org/content"},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.path) + "?" + c.query;
    const http::Response w = testing_web::serve(root, request("GET", c.path, c.query));
    EXPECT_EQ(w.result_int(), 200u) << label;
    EXPECT_EQ(testing::xpath(w.body(), "string(/html/head/title)", true), "Site") << label;
    EXPECT_EQ(testing::xpath(w.body(), "string(//link[@rel='canonical']/@href)", true), c.url)
        << label;
    EXPECT_EQ(previewTag(w, "og:url"), c.url) << label;
    EXPECT_EQ(previewTag(w, "og:title"), "Site") << label;
    EXPECT_EQ(previewTag(w, "og:type"), "website") << label;
    EXPECT_EQ(previewTag(w, "description"), "The articles of Site, newest first.") << label;
    EXPECT_EQ(previewTag(w, "og:description"), "The articles of Site, newest first.") << label;
    EXPECT_EQ(previewTag(w, "og:site_name"), "Site") << label;
    EXPECT_EQ(previewTag(w, "twitter:card"), "summary") << label;
    EXPECT_EQ(testing::xpath(w.body(), "count(//div[@id='root'])", true), "1") << label;
  }
}

}  // namespace
}  // namespace vemra
