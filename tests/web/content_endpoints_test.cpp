/*
 * Sends GET requests for the article list, single articles, categories and badges through a whole
 * App and compares the replies byte for byte. Each test fills the public lists of a fake store,
 * sends its requests through the fixture's serve, and reads the store's call counter where it
 * matters that a request was refused before any state was read. The App is built to list drafts
 * too, and without demo logins. The expected JSON is written out by hand, so a change in field
 * order, escaping or time format shows up here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/layers.hpp"
#include "web/app.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::request;
using Strings = std::vector<std::string>;

constexpr std::int64_t kMay1 = 1714559400;  // 2024-05-01T10:30:00Z

// Chosen to exercise the writer: the title needs escaping, the body holds a line feed, and the
// three times use different offsets. For updatedAt, 10:31:00 UTC plus half a second at minus five
// hours is written as 05:31:00.5-05:00.
Content publishedArticle() {
  Content c;
  c.id = 7;
  c.slug = "go-intro";
  c.title = "Go <intro> & more";
  c.summary = "Short";
  c.body = "line1\nline2";
  c.status = "published";
  c.published = true;
  c.category = "go";
  c.badges = Strings{"go", "intro"};
  c.author = "tux";
  c.publishedAt = Time::withOffset(kMay1, 0, 7200);
  c.createdAt = Time::withOffset(kMay1, 0, 0);
  c.updatedAt = Time::withOffset(kMay1 + 60, 500'000'000, -5 * 3600);
  return c;
}

constexpr const char* kPublishedJson =
    "{\"id\":7,\"slug\":\"go-intro\",\"title\":\"Go \\u003cintro\\u003e \\u0026 more\","
    "\"summary\":\"Short\",\"body\":\"line1\\nline2\",\"status\":\"published\","
    "\"published\":true,\"category\":\"go\",\"badges\":[\"go\",\"intro\"],\"author\":\"tux\","
    "\"publishedAt\":\"2024-05-01T12:30:00+02:00\",\"createdAt\":\"2024-05-01T10:30:00Z\","
    "\"updatedAt\":\"2024-05-01T05:31:00.5-05:00\"}";

// Sets as little as possible, to show how empty fields are written.
Content draftArticle() {
  Content c;
  c.id = 8;
  c.slug = "draft-one";
  c.title = "T";
  c.status = "draft";
  c.createdAt = Time::withOffset(kMay1, 0, 0);
  c.updatedAt = c.createdAt;
  return c;
}

// An unset category or publishedAt is left out altogether, while an empty summary, body or author
// stays as "" and unset badges become null.
constexpr const char* kDraftJson =
    "{\"id\":8,\"slug\":\"draft-one\",\"title\":\"T\",\"summary\":\"\",\"body\":\"\","
    "\"status\":\"draft\",\"published\":false,\"badges\":null,\"author\":\"\","
    "\"createdAt\":\"2024-05-01T10:30:00Z\",\"updatedAt\":\"2024-05-01T10:30:00Z\"}";

// The store is shared with the App, so a test may fill or clear it directly before a request. It
// is declared above root, which is built from it.
class ContentEndpoints : public ::testing::Test {
 protected:
  http::Response serve(std::string method, std::string path, std::string query = {}) {
    return testing_web::serve(*root, request(method, std::move(path), std::move(query)));
  }
  // The slugs of the list that the query answers.
  Strings listed(const std::string& query) {
    const http::Response w = serve("GET", "/api/content", query);
    EXPECT_EQ(w.result_int(), 200u) << query;
    Strings slugs;
    // Searches the raw body instead of parsing it. The marker "slug":" is 8 characters long, so
    // adding 8 lands on the first character of the value, which runs to the next quote. This works
    // only for slugs without escaped quotes.
    for (std::size_t at = 0; (at = w.body().find("\"slug\":\"", at)) != std::string::npos;) {
      at += 8;
      slugs.push_back(w.body().substr(at, w.body().find('"', at) - at));
    }
    return slugs;
  }

  std::shared_ptr<testing_web::FakeStore> store = std::make_shared<testing_web::FakeStore>();
  // Every status is listed, so that the filters are seen over drafts too.
  std::unique_ptr<App> root =
      testing_web::appOver(store, std::make_shared<testing_web::FakeVerifier>(), nullptr,
                           std::nullopt, "https://app.example", true);
};

TEST_F(ContentEndpoints, ListEchoesThePageAsAsked) {
  // The store is empty, so only the echo varies. A plus decodes to a space, so "+5" reads as 5
  // after a blank and "%2B5" as 5 with a sign, but a leading line feed is not accepted. Digits
  // count up to the first other character (7.9 gives 7), and a number too large falls back to the
  // default. A part with a semicolon or a bad escape is dropped whole, which leaves 20 and 0.
  // Values out of the usual range are echoed as asked.
  const struct {
    std::string query;
    std::int64_t limit;
    std::int64_t offset;
  } cases[] = {
      {"", 20, 0},
      {"limit=5&offset=10", 5, 10},
      {"limit=+5", 5, 0},
      {"limit=%2B5", 5, 0},
      {"limit=abc", 20, 0},
      {"limit=", 20, 0},
      {"limit=-", 20, 0},
      {"limit=99999999999999999999", 20, 0},
      {"limit=%0A5", 20, 0},
      {"limit=15abc&offset=7.9", 15, 7},
      {"limit=500", 500, 0},
      {"limit=-3&offset=-4", -3, -4},
      {"limit=5&limit=7", 5, 0},
      {"limit=5;x&offset=%zz", 20, 0},
  };
  for (const auto& c : cases) {
    const http::Response w = serve("GET", "/api/content", c.query);
    EXPECT_EQ(w.result_int(), 200u) << c.query;
    EXPECT_EQ(w.body(), "{\"items\":[],\"limit\":" + std::to_string(c.limit) +
                            ",\"offset\":" + std::to_string(c.offset) + "}\n")
        << c.query;
  }
}

// With 10003 parts the query is dropped as a whole, not cut short: the limit is 20 although
// limit=5 comes first, and the draft is listed although category=go would exclude it.
TEST_F(ContentEndpoints, ListIgnoresAQueryOfTooManyParts) {
  std::string query = "limit=5&offset=3&category=go";
  for (int i = 0; i < 10'000; ++i) query += "&x=1";
  store->items = {draftArticle()};  // in no category
  EXPECT_EQ(serve("GET", "/api/content", query).body(),
            std::string("{\"items\":[") + kDraftJson + "],\"limit\":20,\"offset\":0}\n");
}

// The first of repeated parameters counts, and the values are filtered by as given: the query
// normalises them.
TEST_F(ContentEndpoints, ListPassesFiltersUnchanged) {
  // Starts from one draft, so the articles differ only in the four fields the filters look at or
  // the test reads back.
  const auto tagged = [](std::string slug, Strings badges, std::string category,
                         std::string status) {
    Content c = draftArticle();
    c.slug = std::move(slug);
    c.badges = std::move(badges);
    c.category = std::move(category);
    c.status = std::move(status);
    return c;
  };
  store->items = {tagged("a", {"linux", "shell"}, "linux", "draft"),
                  tagged("b", {"go"}, "go", "published"),
                  tagged("c", {"go", "linux"}, "go", "published")};
  // Several badges must all be present: "linux,shell" matches only a. A badge parameter takes
  // precedence over badges, so badge=linux with badges=go gives a and c. Unlike category, repeated
  // badge parameters add up: go and Linux together leave c. With "badge=x;y" the part is dropped
  // and badges applies again.
  const struct {
    std::string query;
    Strings slugs;
  } cases[] = {
      {"", {"a", "b", "c"}},
      {"badges=", {"a", "b", "c"}},
      {"badge=linux&badges=go", {"a", "c"}},
      {"badges=linux,shell", {"a"}},
      {"badges=a,,+B+,", {}},
      {"badge=", {"a", "b", "c"}},
      {"badge=go&badge=&badge=Linux", {"c"}},
      {"badges=go&badge=x;y", {"b", "c"}},
      {"category=+LINUX&status=Draft%20&category=go", {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(listed(c.query), c.slugs) << c.query;
}

TEST_F(ContentEndpoints, SearchQueriesAreCheckedBeforeTheStoreIsAsked) {
  // The refused queries are one of eleven words and one of 201 characters; both must leave the
  // store unread. A blank or empty q is no error and costs one read, like an ordinary search.
  const struct {
    std::string query;
    unsigned status;
    std::string body;
    int reads;  // of the store's state
  } cases[] = {
      {"q=a+b+c+d+e+f+g+h+i+j+k", 400, "{\"error\":\"invalid query\"}\n", 0},
      {"q=" + std::string(201, 'x'), 400, "{\"error\":\"invalid query\"}\n", 0},
      {"q=%20%20&limit=3", 200, "{\"items\":[],\"limit\":3,\"offset\":0}\n", 1},
      {"q=", 200, "{\"items\":[],\"limit\":20,\"offset\":0}\n", 1},
      {"q=go", 200, "{\"items\":[],\"limit\":20,\"offset\":0}\n", 1},
  };
  for (const auto& c : cases) {
    // Reset for each case, since the counter would otherwise add up over the loop.
    store->calls = 0;
    const http::Response w = serve("GET", "/api/content", c.query);
    EXPECT_EQ(w.result_int(), c.status) << c.query;
    EXPECT_EQ(w.body(), c.body) << c.query;
    EXPECT_EQ(store->calls, c.reads) << c.query;
  }
}

TEST_F(ContentEndpoints, RepliesCarryTheRecordsExactly) {
  store->items = {publishedArticle(), draftArticle()};
  // Only "go" is a known badge. "intro" appears in the badge reply because the published article
  // carries it, and it gets the next number, 2.
  store->categories = {Category{1, "devops", "DevOps"}, Category{2, "go", "Go"}};
  store->badges = {Badge{1, "go"}};

  const http::Response list = serve("GET", "/api/content", "limit=2");
  EXPECT_EQ(field(list, "Content-Type"), "application/json");
  EXPECT_EQ(list.body(), std::string("{\"items\":[") + kPublishedJson + "," + kDraftJson +
                             "],\"limit\":2,\"offset\":0}\n");

  const http::Response detail = serve("GET", "/api/content/go-intro");
  EXPECT_EQ(detail.result_int(), 200u);
  EXPECT_EQ(field(detail, "Content-Type"), "application/json");
  EXPECT_EQ(field(detail, "Access-Control-Allow-Origin"), "https://app.example");
  EXPECT_EQ(detail.body(), std::string(kPublishedJson) + "\n");

  EXPECT_EQ(serve("GET", "/api/content/categories").body(),
            "{\"items\":[{\"id\":1,\"slug\":\"devops\",\"name\":\"DevOps\"},"
            "{\"id\":2,\"slug\":\"go\",\"name\":\"Go\"}]}\n");
  // The known badges and those the articles carry.
  EXPECT_EQ(serve("GET", "/api/content/badges").body(),
            "{\"items\":[{\"id\":1,\"name\":\"go\"},{\"id\":2,\"name\":\"intro\"}]}\n");

  // The articles have to go as well, because their badges would still be listed. Empty lists are
  // written as [] and not as null.
  store->items.clear();
  store->categories.clear();
  store->badges.clear();
  EXPECT_EQ(serve("GET", "/api/content/categories").body(), "{\"items\":[]}\n");
  EXPECT_EQ(serve("GET", "/api/content/badges").body(), "{\"items\":[]}\n");
}

// POST on the list and DELETE on an article are the author's endpoints (content_authoring_test).
TEST_F(ContentEndpoints, OnlyGetIsAllowed) {
  // HEAD is refused like the rest, and "get" shows that method names are case-sensitive. PUT is in
  // none of the lists.
  const std::pair<std::string, Strings> cases[] = {
      {"/api/content", {"HEAD", "get", "DELETE", "PATCH"}},
      {"/api/content/categories", {"HEAD", "POST", "get", "DELETE", "PATCH"}},
      {"/api/content/badges", {"HEAD", "POST", "get", "DELETE", "PATCH"}},
      {"/api/content/go-intro", {"HEAD", "POST", "get", "PATCH"}},
  };
  for (const auto& [path, methods] : cases) {
    for (const std::string& method : methods) {
      const http::Response w = serve(method, path);
      EXPECT_EQ(w.result_int(), 405u) << method << " " << path;
      EXPECT_EQ(field(w, "Content-Type"), "application/json") << method << " " << path;
      EXPECT_EQ(w.count("Allow"), 0u) << method << " " << path;
      EXPECT_EQ(w.body(), "") << method << " " << path;
    }
  }
  // No refusal touched the store, so the method is checked before anything is read.
  EXPECT_EQ(store->calls, 0);
}

TEST_F(ContentEndpoints, DetailTakesTheSlugAfterThePrefixAndAnswersMissOrInvalidWith404) {
  store->items = {publishedArticle()};
  const std::string longSlug(201, 'a');
  // An empty, overlong or unknown slug gets the same answer, so a caller can't tell invalid from
  // missing. With a trailing slash or more path behind them, "categories" and "badges" lose their
  // special meaning and are looked up as slugs.
  const std::string cases[] = {
      "/api/content/",         "/api/content/no-such-article", "/api/content/" + longSlug,
      "/api/content/go/intro", "/api/content/categories/",     "/api/content/badges/x",
  };
  for (const std::string& path : cases) {
    const http::Response w = serve("GET", path);
    EXPECT_EQ(w.result_int(), 404u) << path;
    EXPECT_EQ(field(w, "Content-Type"), "application/json") << path;
    EXPECT_EQ(w.body(), "{\"error\":\"content not found\"}\n") << path;
  }
  // The slug is the rest of the path as it is; the lookup trims and folds it.
  EXPECT_EQ(serve("GET", "/api/content/ GO-INTRO ").body(), std::string(kPublishedJson) + "\n");
}

}  // namespace
}  // namespace vemra
