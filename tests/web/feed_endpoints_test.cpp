// The feed, the sitemap and robots.txt, read with an XML parser: Atom's structural rules, absolute
// addresses, escaping of what authors write, the newest 50 publications, and the validators.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/layers.hpp"
#include "support/xml_query.hpp"
#include "web/app.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing::xpath;
using testing_web::field;
using testing_web::request;

// Carries no trailing slash, so the expectations below add "/" before each path; a slash here
// would double it in each of them.
constexpr const char* kBase = "https://backlog.example.org";
// Markup, a quote, an ampersand and control characters XML cannot carry.
constexpr const char* kHostileTitle = "<script>alert('x')</script> & \"Q\"\x01\x1b\x7f";
// XML 1.0 forbids U+0001 and U+001B even as character references, so those two are gone after
// parsing, while U+007F is permitted and stays.
constexpr const char* kHostileTitleAsRead = "<script>alert('x')</script> & \"Q\"\x7f";

// Builds article n with values derived from n, so a test can work out the expected text from the
// number alone. Without a publication time the article still counts as published; only its
// publishedAt stays unset.
Content published(int n, std::optional<std::int64_t> publishedAt) {
  Content c;
  c.id = static_cast<std::uint64_t>(n);
  c.slug = "article-" + std::to_string(n);
  c.title = "Article " + std::to_string(n);
  c.summary = "Summary " + std::to_string(n);
  c.body = "Body with <b>markup</b> & more";
  c.status = "published";
  c.published = true;
  // Even numbers get an author and odd ones none, so one store exercises both forms of a feed
  // entry.
  c.author = n % 2 == 0 ? "zadu" : "";
  c.badges = std::vector<std::string>{"go", "web"};
  if (publishedAt) c.publishedAt = Time::withOffset(*publishedAt, 0, 0);
  c.createdAt = Time::withOffset(1'700'000'000, 0, 0);
  // One second later per article and written at +02:00, which lets the tests see that the offset
  // survives: n == 52 gives 22:14:12 UTC, shown as 00:14:12+02:00 the next day.
  c.updatedAt = Time::withOffset(1'700'000'000 + n, 0, 7200);
  return c;
}

// Serves one fake store of 55 articles through a complete App. The expectations depend on the
// numbers chosen in the constructor, so a change to the formula or the count there moves the first
// entry, the cut at 50 and the dates.
class Feeds : public ::testing::Test {
 protected:
  Feeds() {
    // 55 publications in store order, the newest publication in the middle; one without a time.
    for (int n = 1; n <= 55; ++n) {
      // 37 and 55 share no factor, so n * 37 % 55 gives each article a different offset from 0 to
      // 54 and the order by publication has no ties. Article 7 would have had 39 but gets no time.
      // The 50 newest are therefore offsets 4 to 54 without 39, leaving out 0 to 3 and article 7.
      store->items.push_back(
          published(n, n == 7 ? std::nullopt : std::optional(1'710'000'000 + (n * 37 % 55))));
    }
    // Index 20 is article 21, whose offset of 7 keeps it among the newest 50; an article outside
    // them would leave the escaping test without an entry to look at.
    store->items[20].title = kHostileTitle;
    root = std::make_unique<App>(AppParts{.store = store,
                                          .answers = testing_web::freshAnswers(store),
                                          .assets = AssetTree(kFiles),
                                          .sso = std::make_shared<testing_web::FakeVerifier>(),
                                          .publicUrl = kBase},
                                 "https://app.example");
  }

  http::Response get(const std::string& path, const testing_web::Fields& fields = {}) {
    return testing_web::serve(*root, request("GET", path, {}, fields));
  }
  // A document that fails to parse yields a marker that no expectation equals, so the failure
  // shows up as a plain mismatch instead of an access to an empty optional.
  std::string query(const std::string& document, const std::string& expression) {
    return xpath(document, expression).value_or("<no parse>");
  }

  // The feed takes its own title from the title element of this index page, so the text here and
  // the title expected of the feed belong together.
  static constexpr EmbeddedFile kFiles[] = {
      {"index.html", "<html><head><title>Backlog &amp; notes</title></head></html>"}};
  std::shared_ptr<testing_web::FakeStore> store = std::make_shared<testing_web::FakeStore>();
  std::unique_ptr<http::RequestHandler> root;
};

// The expressions match on local-name() because an unprefixed name in XPath 1.0 selects only
// elements in no namespace, and Atom's elements are in one.
TEST_F(Feeds, FeedIsAtomWithOneIdTitleAndUpdatedPerEntryAndFeed) {
  const http::Response w = get("/feed.xml");
  ASSERT_EQ(w.result_int(), 200u);
  EXPECT_EQ(field(w, "Content-Type"), "application/atom+xml; charset=utf-8");
  const std::string& feed = w.body();
  ASSERT_TRUE(testing::wellFormedXml(feed)) << feed;
  EXPECT_EQ(query(feed, "namespace-uri(/*[local-name()='feed'])"), "http://www.w3.org/2005/Atom");
  for (const char* element : {"id", "title", "updated"}) {
    EXPECT_EQ(query(feed, std::string("count(/*/*[local-name()='") + element + "'])"), "1")
        << element;
  }
  EXPECT_EQ(query(feed, "count(/*/*[local-name()='entry'])"), "50");
  // Counts the entries that break a rule and expects none. That would also hold for a feed with no
  // entries, which is why the count of 50 above has to stand beside it.
  EXPECT_EQ(query(feed,
                  "count(//*[local-name()='entry'][count(*[local-name()='id'])!=1 or "
                  "count(*[local-name()='title'])!=1 or count(*[local-name()='updated'])!=1 or "
                  "count(*[local-name()='content'])!=1 or count(*[local-name()='summary'])!=1])"),
            "0");
  // Every address is absolute under the configured public address.
  EXPECT_EQ(query(feed, "count(//*[local-name()='link'][not(starts-with(@href, '" +
                            std::string(kBase) + "/'))])"),
            "0");
  EXPECT_EQ(query(feed, "count(//*[local-name()='id'][not(starts-with(., '" + std::string(kBase) +
                            "/'))])"),
            "0");
  EXPECT_EQ(query(feed, "string(/*/*[local-name()='title'])"), "Backlog &amp; notes");
}

TEST_F(Feeds, FeedEntriesAreTheNewestPublicationsWithTheirFields) {
  const std::string feed = get("/feed.xml").body();
  const std::string first = "/*/*[local-name()='entry'][1]/";
  // 1'710'000'000 + 54 is the latest publication: n * 37 % 55 == 54 for n == 52.
  EXPECT_EQ(query(feed, "string(" + first + "*[local-name()='id'])"),
            std::string(kBase) + "/content/article-52");
  EXPECT_EQ(query(feed, "string(" + first + "*[local-name()='published'])"),
            "2024-03-09T16:00:54Z");
  // The article's own offset is kept for the update time, whereas the publication time above was
  // stored with offset 0 and so ends in Z.
  EXPECT_EQ(query(feed, "string(" + first + "*[local-name()='updated'])"),
            "2023-11-15T00:14:12+02:00");
  // The body's HTML, as the article's page shows it: its raw markup as text.
  EXPECT_EQ(query(feed, "string(" + first + "*[local-name()='content'])"),
            "<p>Body with &lt;b&gt;markup&lt;/b&gt; &amp; more</p>\n");
  EXPECT_EQ(query(feed, "string(" + first + "*[local-name()='content']/@type)"), "html");
  // One category for each of the two badges that published() sets.
  EXPECT_EQ(query(feed, "count(" + first + "*[local-name()='category'])"), "2");
  EXPECT_EQ(query(feed, "string(" + first + "*[local-name()='link']/@href)"),
            std::string(kBase) + "/content/article-52");
  EXPECT_EQ(query(feed, "string(" + first + "*[local-name()='author']/*[local-name()='name'])"),
            "zadu");
  // Odd articles have no author; the feed's own author stands in for them.
  EXPECT_EQ(query(feed, "count(//*[local-name()='entry'][*[local-name()='id']='" +
                            std::string(kBase) + "/content/article-13']/*[local-name()='author'])"),
            "0");
  // Atom requires an author on the feed itself as soon as one entry lacks its own, and the odd
  // articles do.
  EXPECT_EQ(query(feed, "count(/*/*[local-name()='author'])"), "1");
  // The article without a publication time is among the five left out.
  EXPECT_EQ(query(feed, "count(//*[local-name()='id'][.='" + std::string(kBase) +
                            "/content/article-7'])"),
            "0");
}

TEST_F(Feeds, MarkupAndControlCharactersInTitlesAreEscapedOrDropped) {
  const std::string feed = get("/feed.xml").body();
  ASSERT_TRUE(testing::wellFormedXml(feed));
  // Searches the raw bytes, where the markup has to be escaped; the query below reads the parsed
  // text, where the same title has to come back as written.
  EXPECT_EQ(feed.find("<script>"), std::string::npos);
  // Article 21 (published at n * 37 % 55 == 7) is the entry whose title is hostile.
  EXPECT_EQ(query(feed, "string(//*[local-name()='entry'][*[local-name()='id']='" +
                            std::string(kBase) + "/content/article-21']/*[local-name()='title'])"),
            kHostileTitleAsRead);
}

TEST_F(Feeds, ValidatorsAnswerNotModified) {
  // The latest change of the documents' articles: every article was updated in 2023, and the
  // newest publication time, which came after those updates, is when the documents last changed
  // for a reader (an article appears at its publication time).
  const struct {
    const char* path;
    std::string lastModified, aSecondEarlier;
  } documents[] = {
      {"/feed.xml", "Sat, 09 Mar 2024 16:00:54 GMT", "Sat, 09 Mar 2024 16:00:53 GMT"},
      {"/sitemap.xml", "Sat, 09 Mar 2024 16:00:54 GMT", "Sat, 09 Mar 2024 16:00:53 GMT"},
  };
  for (const auto& [path, lastModified, aSecondEarlier] : documents) {
    const http::Response first = get(path);
    const std::string etag = field(first, "ETag");
    ASSERT_FALSE(etag.empty()) << path;
    EXPECT_EQ(field(first, "Last-Modified"), lastModified) << path;
    // The fields are the conditional headers sent and the status is the answer due. The second
    // case puts the tag in a list and marks it weak, since If-None-Match compares weakly. A date
    // equal to Last-Modified gives 304, one a second earlier gives 200, and a value that is no
    // date is ignored.
    const struct {
      testing_web::Fields fields;
      unsigned status;
    } cases[] = {
        {{{"If-None-Match", etag}}, 304},
        {{{"If-None-Match", "\"other\", W/" + etag}}, 304},
        {{{"If-None-Match", "\"other\""}}, 200},
        {{{"If-Modified-Since", lastModified}}, 304},
        {{{"If-Modified-Since", aSecondEarlier}}, 200},
        {{{"If-Modified-Since", "yesterday"}}, 200},
        // If-None-Match decides alone when present.
        {{{"If-None-Match", "\"other\""}, {"If-Modified-Since", lastModified}}, 200},
    };
    for (const auto& c : cases) {
      const http::Response w = get(path, c.fields);
      EXPECT_EQ(w.result_int(), c.status) << path << " " << c.fields.front().second;
      // The tag is expected on the 304 answers as well as on the full ones.
      EXPECT_EQ(field(w, "ETag"), etag) << path;
      if (c.status == 304) {
        EXPECT_TRUE(w.body().empty()) << path;
      }
    }
  }
  // An update to any listed article changes the tags.
  const std::string feedTag = field(get("/feed.xml"), "ETag");
  const std::string sitemapTag = field(get("/sitemap.xml"), "ETag");
  // Article 4 has offset 38 and so is in both documents. Its new update time, 1'700'000'104, is
  // still earlier than the newest publication, so the newest time in the documents does not move
  // and the tag has to reflect the single article's change.
  store->items[3].updatedAt = store->items[3].updatedAt.plusSeconds(100);
  EXPECT_NE(field(get("/feed.xml"), "ETag"), feedTag);
  EXPECT_NE(field(get("/sitemap.xml"), "ETag"), sitemapTag);
}

TEST_F(Feeds, SitemapListsEveryPublishedPageAndRobotsNamesIt) {
  const http::Response w = get("/sitemap.xml");
  EXPECT_EQ(field(w, "Content-Type"), "application/xml; charset=utf-8");
  const std::string& map = w.body();
  ASSERT_TRUE(testing::wellFormedXml(map)) << map;
  EXPECT_EQ(query(map, "namespace-uri(/*)"), "http://www.sitemaps.org/schemas/sitemap/0.9");
  // Unlike the feed, the sitemap has no cut at 50 and keeps article 7, which has no publication
  // time: 55 addresses, each with its lastmod.
  EXPECT_EQ(query(map,
                  "count(/*/*[local-name()='url'][*[local-name()='loc'] and "
                  "*[local-name()='lastmod']])"),
            "55");
  // Only article 1 was updated at 1'700'000'001, so this also shows that the first address is the
  // first article in store order.
  EXPECT_EQ(query(map, "string(/*/*[local-name()='url'][1]/*[local-name()='lastmod'])"),
            "2023-11-15T00:13:21+02:00");

  const http::Response robots = get("/robots.txt");
  EXPECT_EQ(field(robots, "Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(robots.body(),
            "User-agent: *\nAllow: /\nSitemap: " + std::string(kBase) + "/sitemap.xml\n");
}

// HEAD has to succeed wherever GET does, while a method that writes is refused with 405.
TEST_F(Feeds, OnlyReadingMethods) {
  for (const char* path : {"/feed.xml", "/sitemap.xml", "/robots.txt"}) {
    EXPECT_EQ(testing_web::serve(*root, request("POST", path)).result_int(), 405u) << path;
    EXPECT_EQ(testing_web::serve(*root, request("HEAD", path)).result_int(), 200u) << path;
  }
}

// Without a configured address the base comes from the request's Host header. A name or address
// with an optional port is used as it stands; an empty host, stray characters, a second, empty or
// six-digit port, or an unclosed bracket falls back to localhost, so malformed text never gets
// into the document.
TEST(SiteAddress, WithoutAPublicAddressLinksUseAWellFormedHost) {
  const struct {
    const char* host;
    const char* base;
  } cases[] = {
      {"backlog.example.org", "http://backlog.example.org"},
      {"127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"[::1]:9000", "http://[::1]:9000"},
      {"", "http://localhost"},
      {"evil.example/<x>", "http://localhost"},
      {"a.example:80:80", "http://localhost"},
      {"a.example:", "http://localhost"},
      {"a.example:123456", "http://localhost"},
      {"[::1", "http://localhost"},
      {"a\"b", "http://localhost"},
  };
  // One App answers the whole table, so the base has to be worked out anew for each request and
  // not remembered from the first.
  auto store = std::make_shared<testing_web::FakeStore>();
  const auto root = testing_web::appOver(store, std::make_shared<testing_web::FakeVerifier>());
  for (const auto& c : cases) {
    const http::Response w =
        testing_web::serve(*root, request("GET", "/robots.txt", {}, {{"Host", c.host}}));
    EXPECT_EQ(w.body(),
              "User-agent: *\nAllow: /\nSitemap: " + std::string(c.base) + "/sitemap.xml\n")
        << c.host;
  }
}

}  // namespace
}  // namespace vemra
