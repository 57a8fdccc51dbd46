// An article's page as the server sends it, over the real store: the article inside the document
// for readers and bots that run no script, the JSON the application takes over from, the opt-in
// HTML of the API, and 404 for articles that are not there.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "http/embedded_files.hpp"
#include "store/media_store.hpp"
#include "store/memory_store.hpp"
#include "support/image_samples.hpp"
#include "support/layers.hpp"
#include "support/xml_query.hpp"
#include "web/app.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::request;

// The page the server puts the article into. The tests look for the article inside the root div,
// so that element has to be in here, and the page has no script of its own, so any script they
// count was added by the server.
constexpr const char* kBuilt =
    "<!doctype html>\n<html lang=\"en\">\n  <head>\n    <title>Site</title>\n  </head>\n"
    "  <body>\n    <div id=\"root\"></div>\n  </body>\n</html>\n";
const EmbeddedFile kAssets[] = {{"index.html", kBuilt}};

// The one article in the store of the fixture below. Its title and body hold a closing script tag,
// which would end the page's data element early if it were written there as it is. The heading,
// bold text, code and link of the body are what the tests look for once it is rendered.
Content markdownArticle() {
  Content c = testing_web::publishedBy("rotate-logs", "zadu");
  c.title = "Rotate </script> logs";
  c.summary = "Why & how";
  c.body =
      "## Why rotate at all\n\nKeep **everything** for `14` days.\n\n"
      "</script><script>alert(1)</script>\n\n[manual page](https://man.example/logrotate)";
  return c;
}

// The whole application over a store with one article. Members are built in the order they are
// declared and root takes both demo and store, so these must stay above it. The registry is kept
// at hand so that a test can open a session that root accepts.
class ArticlePage : public ::testing::Test {
 protected:
  std::shared_ptr<DemoAuth> demo =
      std::make_shared<DemoAuth>(std::map<std::string, std::string>{{"zadu", "zadu-Pass"}});
  std::shared_ptr<MemoryStore> store = openMemoryStore({markdownArticle()}, "").value();
  App root{AppParts{.store = store,
                    .answers = testing_web::cachedAnswers(store),
                    .assets = AssetTree(kAssets),
                    .sso = std::make_shared<testing_web::FakeVerifier>(),
                    .demo = demo,
                    .publicUrl = "https://backlog.example.org"},
           "*"};

  http::Response get(std::string path, std::string query = {}) {
    return testing_web::serve(root, request("GET", std::move(path), std::move(query)));
  }
};

// Reads the page as HTML. A page that does not parse gives a text that matches no expectation,
// whereas string() of an element that is not there gives an empty one.
std::string read(const std::string& page, const std::string& expression) {
  return testing::xpath(page, expression, true).value_or("<no parse>");
}

TEST_F(ArticlePage, CarriesTheRenderedArticleForReadersWithoutScripts) {
  const http::Response w = get("/content/rotate-logs");
  ASSERT_EQ(w.result_int(), 200u);
  const std::string& page = w.body();
  // The paths start inside the root element, so the same words in the page's head or in the data
  // element cannot satisfy them.
  const std::string article = "//div[@id='root']//article";
  EXPECT_EQ(read(page, "string(" + article + "//h1)"), "Rotate </script> logs");
  // A position in brackets counts among the children of one parent, so the summary and the byline
  // must be the first and second muted paragraphs of the same element.
  EXPECT_EQ(read(page, "string(" + article + "//p[@class='muted'][1])"), "Why & how");
  EXPECT_EQ(read(page, "string(" + article + "//p[@class='muted'][2])"), "by zadu");
  const std::string body = article + "//div[contains(@class,'article-body')]";
  // The id is made from the words of the heading: "Why rotate at all" gives why-rotate-at-all.
  EXPECT_EQ(read(page, "string(" + body + "/h2/@id)"), "why-rotate-at-all");
  EXPECT_EQ(read(page, "string(" + body + "/p/strong)"), "everything");
  EXPECT_EQ(read(page, "string(" + body + "//a/@href)"), "https://man.example/logrotate");
  // Only the data element is a script: nothing of the article's runs or ends an element early.
  EXPECT_EQ(read(page, "count(//script)"), "1");
  EXPECT_EQ(read(page, "string(//script/@type)"), "application/json");
  // The data element has attributes, so its tag does not end right after the name. A bare tag
  // could only be the one written in the article's body.
  EXPECT_EQ(page.find("<script>"), std::string::npos);
}

TEST_F(ArticlePage, CarriesTheJsonTheApiAnswersWithItsHtml) {
  const http::Response api = get("/api/content/rotate-logs", "body=html");
  ASSERT_EQ(api.result_int(), 200u);
  const std::string page = get("/content/rotate-logs").body();
  // The API ends its body with a line feed that the data element does not hold. The one xmllint
  // prints is already dropped by xpath(), so it is added here to compare.
  EXPECT_EQ(read(page, "string(//script[@id='article-data'])") + "\n", api.body());
  // Both carry the article's own tag, which a save is conditioned on.
  const std::string tag = testing_web::field(get("/api/content/rotate-logs"), "ETag");
  // The tag was read from the reply without HTML, so asking for the HTML must not change it.
  EXPECT_EQ(testing_web::field(api, "ETag"), tag);
  EXPECT_EQ(read(page, "string(//script[@id='article-data']/@data-etag)"), tag);
}

TEST_F(ArticlePage, ApiGivesTheHtmlOnlyWhenAsked) {
  const std::string plain = get("/api/content/rotate-logs").body();
  const std::string rendered = get("/api/content/rotate-logs", "body=html").body();
  // Right after "body"; the encoder writes "<" and ">" as \u003c and \u003e.
  const std::string html =
      R"(,"bodyHtml":"\u003ch2 id=\"why-rotate-at-all\"\u003eWhy rotate at all\u003c/h2\u003e\n)"
      R"(\u003cp\u003eKeep \u003cstrong\u003eeverything\u003c/strong\u003e for )"
      R"(\u003ccode\u003e14\u003c/code\u003e days.\u003c/p\u003e\n)"
      R"(\u003cp\u003e\u0026lt;/script\u0026gt;\u0026lt;script\u0026gt;alert(1))"
      R"(\u0026lt;/script\u0026gt;\u003c/p\u003e\n)"
      R"(\u003cp\u003e\u003ca href=\"https://man.example/logrotate\"\u003emanual page)"
      R"(\u003c/a\u003e\u003c/p\u003e\n")";
  const std::size_t status = plain.find(",\"status\"");
  ASSERT_NE(status, std::string::npos);
  // The rendered reply is the plain one with a single member put in before "status". Comparing the
  // whole text shows that no other byte differs.
  EXPECT_EQ(rendered, plain.substr(0, status) + html + plain.substr(status));
  EXPECT_EQ(plain.find("bodyHtml"), std::string::npos);
  // The value must match exactly: capitals, an empty value or another parameter name all leave the
  // plain reply.
  for (const char* other : {"body=HTML", "body=", "html=1"}) {
    EXPECT_EQ(get("/api/content/rotate-logs", other).body(), plain) << other;
  }
}

TEST_F(ArticlePage, UnknownAndDeletedArticlesAnswerNotFound) {
  EXPECT_EQ(get("/content/no-such-article").result_int(), 404u);
  // Root uses this same registry, so a token from login() works there without going through the
  // sign-in route. The article is by zadu, who may therefore delete it.
  const std::string token = demo->login("zadu", "zadu-Pass").value().token;
  const http::Response removed = testing_web::serve(
      root,
      request("DELETE", "/api/content/rotate-logs", {}, {{"Authorization", "Bearer " + token}}));
  ASSERT_EQ(removed.result_int(), 204u);
  const http::Response w = get("/content/rotate-logs");
  EXPECT_EQ(w.result_int(), 404u);
  // The status alone would not show whether the deleted article is still in the page.
  EXPECT_EQ(read(w.body(), "count(//article)"), "0");
  // Its history stays readable in the application.
  EXPECT_EQ(get("/content/rotate-logs/history").result_int(), 200u);
}

// The page leads its link previews with the first image of the body: absolute, sized when it is
// one of the site's own images.
TEST(LeadImage, TheFirstImageOfTheBodyIsTheOgImageSizedWhenItIsTheSitesOwn) {
  const std::string png = testing::pngOf(640, 480);
  const std::string kept = "/media/" + *mediaNameOf(png, ImageKind::Png);
  // A name that is not put into the media store: the page still gives its address, but has no size
  // to state.
  const std::string unknown = "/media/" + std::string(64, 'a') + ".png";
  const std::string site = "https://backlog.example.org";
  const struct {
    const char* name;
    std::string body;
    std::string image, width, height;
  } cases[] = {
      {"own image first", "text\n\n![a](" + kept + ") ![b](https://cdn.example/x.png)", site + kept,
       "640", "480"},
      {"another site's first", "![b](https://cdn.example/x.png?a=1&b=2) ![a](" + kept + ")",
       "https://cdn.example/x.png?a=1&b=2", "", ""},
      {"an unsafe one is not an image", "![u](javascript:alert(1)) ![a](" + kept + ")", site + kept,
       "640", "480"},
      {"one not kept", "![a](" + unknown + ")", site + unknown, "", ""},
      {"none", "no image, only `<img src=\"/x.png\">` as code", "", "", ""},
  };
  auto media = std::shared_ptr<MediaStore>(mediaInMemory(1024));
  // Dropping the seven characters of "/media/" leaves the name the store keeps the image under.
  ASSERT_EQ(media->put(kept.substr(7), png), MediaPut::Stored);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<testing_web::FakeStore>();
    Content article;
    article.slug = "with-images";
    article.title = "With images";
    article.body = c.body;
    store->items.push_back(article);
    const App root(AppParts{.store = store,
                            .answers = testing_web::freshAnswers(store),
                            .assets = AssetTree(kAssets),
                            .sso = std::make_shared<testing_web::FakeVerifier>(),
                            .publicUrl = site,
                            .media = media},
                   "https://app.example");
    const http::Response w = testing_web::serve(root, request("GET", "/content/with-images"));
    ASSERT_EQ(w.result_int(), 200u);
    // A missing meta element reads as an empty text, which is how the cases write that there is no
    // image or no size. Attribute values come back unescaped, so the address with a query is
    // compared with a plain ampersand.
    const auto read = [&](const std::string& property) {
      return testing::xpath(w.body(), "string(//meta[@property='" + property + "']/@content)", true)
          .value_or("<no parse>");
    };
    EXPECT_EQ(read("og:image"), c.image);
    EXPECT_EQ(read("og:image:width"), c.width);
    EXPECT_EQ(read("og:image:height"), c.height);
  }
}

}  // namespace
}  // namespace vemra
