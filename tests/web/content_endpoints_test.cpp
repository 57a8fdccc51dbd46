#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "web/app.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::request;
using Strings = std::vector<std::string>;

constexpr std::int64_t kMay1 = 1714559400;  // 2024-05-01T10:30:00Z

Content publishedArticle() {
  Content c;
  c.ID = 7;
  c.Slug = "go-intro";
  c.Title = "Go <intro> & more";
  c.Summary = "Short";
  c.Body = "line1\nline2";
  c.Status = "published";
  c.Published = true;
  c.Category = "go";
  c.Badges = Strings{"go", "intro"};
  c.Author = "tux";
  c.PublishedAt = Time::withOffset(kMay1, 0, 7200);
  c.CreatedAt = Time::withOffset(kMay1, 0, 0);
  c.UpdatedAt = Time::withOffset(kMay1 + 60, 500'000'000, -5 * 3600);
  return c;
}

constexpr const char* kPublishedJson =
    "{\"id\":7,\"slug\":\"go-intro\",\"title\":\"Go \\u003cintro\\u003e \\u0026 more\","
    "\"summary\":\"Short\",\"body\":\"line1\\nline2\",\"status\":\"published\","
    "\"published\":true,\"category\":\"go\",\"badges\":[\"go\",\"intro\"],\"author\":\"tux\","
    "\"publishedAt\":\"2024-05-01T12:30:00+02:00\",\"createdAt\":\"2024-05-01T10:30:00Z\","
    "\"updatedAt\":\"2024-05-01T05:31:00.5-05:00\"}";

Content draftArticle() {
  Content c;
  c.ID = 8;
  c.Slug = "draft-one";
  c.Title = "T";
  c.Status = "draft";
  c.CreatedAt = Time::withOffset(kMay1, 0, 0);
  c.UpdatedAt = c.CreatedAt;
  return c;
}

constexpr const char* kDraftJson =
    "{\"id\":8,\"slug\":\"draft-one\",\"title\":\"T\",\"summary\":\"\",\"body\":\"\","
    "\"status\":\"draft\",\"published\":false,\"badges\":null,\"author\":\"\","
    "\"createdAt\":\"2024-05-01T10:30:00Z\",\"updatedAt\":\"2024-05-01T10:30:00Z\"}";

class ContentEndpoints : public ::testing::Test {
 protected:
  http::Response serve(std::string method, std::string path, std::string query = {}) {
    return testing_web::serve(*root, request(method, std::move(path), std::move(query)));
  }
  // The single List call the last request made.
  const testing_web::ListCall& onlyList() {
    EXPECT_EQ(store->lists.size(), 1u);
    if (store->lists.empty()) store->lists.emplace_back();
    return store->lists.back();
  }

  std::shared_ptr<testing_web::FakeStore> store = std::make_shared<testing_web::FakeStore>();
  std::unique_ptr<App> root =
      testing_web::appOver(store, std::make_shared<testing_web::FakeVerifier>());
};

TEST_F(ContentEndpoints, ListEchoesThePageAsAsked) {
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
    store->lists.clear();
    const http::Response w = serve("GET", "/api/content", c.query);
    EXPECT_EQ(w.result_int(), 200u) << c.query;
    const auto& call = onlyList();
    EXPECT_EQ(call.limit, c.limit) << c.query;
    EXPECT_EQ(call.offset, c.offset) << c.query;
    EXPECT_EQ(w.body(), "{\"items\":[],\"limit\":" + std::to_string(c.limit) +
                            ",\"offset\":" + std::to_string(c.offset) + "}\n")
        << c.query;
  }
}

TEST_F(ContentEndpoints, ListIgnoresAQueryOfTooManyParts) {
  std::string query = "limit=5&offset=3&category=go";
  for (int i = 0; i < 10'000; ++i) query += "&x=1";
  serve("GET", "/api/content", query);
  const auto& call = onlyList();
  EXPECT_EQ(call.limit, 20);
  EXPECT_EQ(call.offset, 0);
  EXPECT_EQ(call.category, "");
}

TEST_F(ContentEndpoints, ListPassesFiltersUnchanged) {
  const struct {
    std::string query;
    Strings badges;
  } cases[] = {
      {"", {""}},
      {"badges=", {""}},
      {"badge=linux&badges=go", {"linux"}},
      {"badges=linux,shell", {"linux", "shell"}},
      {"badges=a,,+B+,", {"a", "", " B ", ""}},
      {"badge=", {""}},
      {"badge=go&badge=&badge=Linux", {"go", "", "Linux"}},
      {"badges=go&badge=x;y", {"go"}},
  };
  for (const auto& c : cases) {
    store->lists.clear();
    serve("GET", "/api/content", c.query);
    EXPECT_EQ(onlyList().badges, c.badges) << c.query;
  }

  store->lists.clear();
  serve("GET", "/api/content", "category=+LINUX&status=Draft%20&category=go");
  EXPECT_EQ(onlyList().category, " LINUX");
  EXPECT_EQ(onlyList().status, "Draft ");
}

TEST_F(ContentEndpoints, SearchQueriesAreCheckedBeforeTheStoreIsAsked) {
  const struct {
    std::string query;
    unsigned status;
    std::string body;
    std::size_t lists;
  } cases[] = {
      {"q=a+b+c+d+e+f+g+h+i+j+k", 400, "{\"error\":\"invalid query\"}\n", 0},
      {"q=" + std::string(201, 'x'), 400, "{\"error\":\"invalid query\"}\n", 0},
      {"q=%20%20&limit=3", 200, "{\"items\":[],\"limit\":3,\"offset\":0}\n", 1},
      {"q=", 200, "{\"items\":[],\"limit\":20,\"offset\":0}\n", 1},
      // A store that cannot search says so rather than ignoring the words.
      {"q=go", 500, "{\"error\":\"search unavailable\"}\n", 0},
  };
  for (const auto& c : cases) {
    store->lists.clear();
    const http::Response w = serve("GET", "/api/content", c.query);
    EXPECT_EQ(w.result_int(), c.status) << c.query;
    EXPECT_EQ(w.body(), c.body) << c.query;
    EXPECT_EQ(store->lists.size(), c.lists) << c.query;
  }
}

TEST_F(ContentEndpoints, RepliesCarryTheRecordsExactly) {
  store->items = {publishedArticle(), draftArticle()};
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
  EXPECT_EQ(serve("GET", "/api/content/badges").body(),
            "{\"items\":[{\"id\":1,\"name\":\"go\"}]}\n");

  store->categories.clear();
  store->badges.clear();
  EXPECT_EQ(serve("GET", "/api/content/categories").body(), "{\"items\":[]}\n");
  EXPECT_EQ(serve("GET", "/api/content/badges").body(), "{\"items\":[]}\n");
}

// POST on the list and DELETE on an article are the author's endpoints (content_authoring_test).
TEST_F(ContentEndpoints, OnlyGetIsAllowed) {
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
  EXPECT_EQ(store->calls, 0);
}

TEST_F(ContentEndpoints, DetailTakesTheSlugAfterThePrefixAndAnswersMissOrInvalidWith404) {
  store->items = {publishedArticle()};
  const std::string longSlug(201, 'a');
  const struct {
    std::string path;
    std::string slug;  // as the store is asked
  } cases[] = {
      {"/api/content/", ""},
      {"/api/content/no-such-article", "no-such-article"},
      {"/api/content/" + longSlug, longSlug},
      {"/api/content/go/intro", "go/intro"},
      {"/api/content/categories/", "categories/"},
      {"/api/content/badges/x", "badges/x"},
      {"/api/content/ GO-INTRO ", " GO-INTRO "},
  };
  for (const auto& c : cases) {
    store->gets.clear();
    const http::Response w = serve("GET", c.path);
    EXPECT_EQ(w.result_int(), 404u) << c.path;
    EXPECT_EQ(field(w, "Content-Type"), "application/json") << c.path;
    EXPECT_EQ(w.body(), "{\"error\":\"content not found\"}\n") << c.path;
    EXPECT_EQ(store->gets, Strings{c.slug}) << c.path;
  }
}

TEST_F(ContentEndpoints, StoreFailures) {
  store->failure = "store unavailable";
  for (const char* path : {"/api/content", "/api/content/categories", "/api/content/badges"}) {
    const http::Response w = serve("GET", path);
    EXPECT_EQ(w.result_int(), 500u) << path;
    EXPECT_EQ(w.body(), "{\"error\":\"store unavailable\"}\n") << path;
  }
  // A failed single read is always "not found", whatever the store said.
  const http::Response detail = serve("GET", "/api/content/go-intro");
  EXPECT_EQ(detail.result_int(), 404u);
  EXPECT_EQ(detail.body(), "{\"error\":\"content not found\"}\n");
}

}  // namespace
}  // namespace vemra
