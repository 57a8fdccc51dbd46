// The history endpoints over a real store: the page and its echo, one revision in the article's
// own form, the refusals, the other methods, and the revision paths split from the article's.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_query.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"
#include "web/app.hpp"
#include "web/revision_path.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::request;

// The articles differ only in their slug. The fixed createdAt lies well before the time of any
// update the tests make.
Content seeded(std::string slug) {
  Content c;
  c.slug = std::move(slug);
  c.title = "Seed";
  c.body = "Body";
  c.status = "draft";
  c.createdAt = Time::withOffset(1714559400, 0, 0);
  return c;
}

// Runs over a real memory store, so revisions come from actual updates and are not made up by the
// test.
class ContentRevisions : public ::testing::Test {
 protected:
  // Each update finds "alpha" by its slug and adds one revision, so the history is 1=One, 2=Two,
  // 3=Three and the article now reads "Three". Seeding adds none, which is why "Seed" is in no
  // expected list. A failed assertion here keeps the test body from running.
  void SetUp() override {
    for (const char* title : {"One", "Two", "Three"}) {
      Content c = seeded("alpha");
      c.title = title;
      ASSERT_TRUE(store->update(std::move(c), {}, nullptr));
    }
  }

  http::Response serve(std::string method, std::string path, std::string query = {},
                       const testing_web::Fields& fields = {}) {
    return testing_web::serve(*root, request(method, std::move(path), std::move(query), fields));
  }

  // "untouched" is never updated and stands for an article with an empty history. The store has to
  // be declared before root, which is built from it.
  std::shared_ptr<MemoryStore> store =
      openMemoryStore({seeded("alpha"), seeded("untouched")}, "").value();
  std::unique_ptr<App> root =
      std::make_unique<App>(AppParts{.store = store,
                                     .answers = testing_web::cachedAnswers(store),
                                     .sso = std::make_shared<testing_web::FakeVerifier>(),
                                     // The history is read over drafts.
                                     .draftsPublic = true},
                            "https://app.example");
};

std::string rfc3339(const Time& t) {
  std::string out;
  appendRfc3339(out, t);
  return out;
}

// The page's revision numbers and titles, as written.
std::string numbersAndTitles(const std::string& body) {
  // Searches the raw text instead of parsing it: the marker "revision": is 11 characters long and
  // "title":" is 9. An item {"revision":3, ... "title":"Three" ...} becomes "3=Three " with a
  // trailing space. It relies on the title following the number within an item and on titles
  // without escaped quotes.
  std::string out;
  for (std::size_t at = body.find("\"revision\":"); at != std::string::npos;
       at = body.find("\"revision\":", at + 1)) {
    const std::size_t title = body.find("\"title\":\"", at) + 9;
    out += body.substr(at + 11, body.find(',', at) - at - 11) + "=" +
           body.substr(title, body.find('"', title) - title) + " ";
  }
  return out;
}

TEST_F(ContentRevisions, ListsAPageNewestFirstEchoingThePageAsked) {
  // The echo repeats what was asked, even where the page is read differently: offset=-4 is echoed
  // as -4 but starts at the newest revision, as 0 would. An offset past the end, here 3 of 3,
  // gives an empty page with 200, and an unreadable limit falls back to 20.
  const struct {
    const char* query;
    const char* revisions;
    const char* echo;
  } cases[] = {
      {"", "3=Three 2=Two 1=One ", "\"limit\":20,\"offset\":0}"},
      {"limit=2", "3=Three 2=Two ", "\"limit\":2,\"offset\":0}"},
      {"limit=2&offset=2", "1=One ", "\"limit\":2,\"offset\":2}"},
      {"offset=3", "", "\"limit\":20,\"offset\":3}"},
      {"limit=500&offset=-4", "3=Three 2=Two 1=One ", "\"limit\":500,\"offset\":-4}"},
      {"limit=x", "3=Three 2=Two 1=One ", "\"limit\":20,\"offset\":0}"},
  };
  for (const auto& c : cases) {
    const http::Response w = serve("GET", "/api/content/alpha/revisions", c.query);
    EXPECT_EQ(w.result_int(), 200u) << c.query;
    EXPECT_EQ(numbersAndTitles(w.body()), c.revisions) << c.query;
    EXPECT_TRUE(w.body().ends_with(std::string(c.echo) + "\n")) << c.query << ": " << w.body();
    EXPECT_EQ(field(w, "Access-Control-Allow-Origin"), "https://app.example");
  }
  // The time can't be written out in advance, as the update sets it. The newest revision carries
  // the same time as the article's updatedAt, so it is taken from there.
  const std::string updatedAt = rfc3339(findArticle(*store->snapshot(), "alpha")->updatedAt);
  EXPECT_TRUE(serve("GET", "/api/content/alpha/revisions", "limit=1")
                  .body()
                  .starts_with("{\"items\":[{\"revision\":3,\"operation\":\"updated\","
                               "\"createdAt\":\"" +
                               updatedAt + "\",\"title\":\"Three\",\"status\":\"draft\"}],"));
}

TEST_F(ContentRevisions, OneRevisionCarriesTheArticleAsTheArticlePathWritesIt) {
  // The newest revision is the article as it stands, so both paths write the same object.
  const http::Response article = serve("GET", "/api/content/alpha");
  // The slug is folded on the revision path as well, so ALPHA finds the same article.
  const http::Response revision = serve("GET", "/api/content/ALPHA/revisions/3");
  ASSERT_EQ(revision.result_int(), 200u);
  // The revision's createdAt is the moment of the edit, the article's updatedAt, and not the
  // article's own createdAt from the seed.
  const std::string createdAt = rfc3339(findArticle(*store->snapshot(), "alpha")->updatedAt);
  std::string content = article.body();
  content.pop_back();  // the line feed
  // The article's reply is embedded unchanged, which fails if the two paths ever write an article
  // differently.
  EXPECT_EQ(revision.body(),
            "{\"revision\":3,\"createdAt\":\"" + createdAt + "\",\"content\":" + content + "}\n");
  EXPECT_NE(content.find("\"badges\":null"), std::string::npos);
  // The article is titled "Three" by now, so finding "One" shows that the old state was kept and
  // not rebuilt from the current one.
  EXPECT_NE(serve("GET", "/api/content/alpha/revisions/1").body().find("\"title\":\"One\""),
            std::string::npos);
}

TEST_F(ContentRevisions, UnknownArticlesAndRevisionsAre404) {
  // The article is looked up before the number is judged: "x" under an unknown article answers
  // "content not found", a bad number under "alpha" answers "revision not found". Only the plain
  // form of a number counts, so "01", "+1" and "1.0" miss although revision 1 exists. 4 is the
  // first number past the end.
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"/api/content/nothing/revisions", "content not found"},
      {"/api/content/nothing/revisions/1", "content not found"},
      {"/api/content/nothing/revisions/x", "content not found"},
      {"/api/content/a%20b/revisions", "content not found"},
      {"/api/content/alpha/revisions/0", "revision not found"},
      {"/api/content/alpha/revisions/4", "revision not found"},
      {"/api/content/alpha/revisions/01", "revision not found"},
      {"/api/content/alpha/revisions/+1", "revision not found"},
      {"/api/content/alpha/revisions/1.0", "revision not found"},
      {"/api/content/alpha/revisions/-1", "revision not found"},
      {"/api/content/alpha/revisions/99999999999999999999999", "revision not found"},
      {"/api/content/untouched/revisions/1", "revision not found"},
      // Not a revision path: the article path answers as it always did.
      {"/api/content/alpha/revisions/1/more", "content not found"},
      {"/api/content/alpha/revisionsx", "content not found"},
  };
  for (const auto& c : cases) {
    const http::Response w = serve("GET", c.path);
    EXPECT_EQ(w.result_int(), 404u) << c.path;
    EXPECT_EQ(w.body(), std::string("{\"error\":\"") + c.error + "\"}\n") << c.path;
  }
  // An article that exists but has no revisions is not a miss: it answers 200 with an empty page.
  const http::Response empty = serve("GET", "/api/content/untouched/revisions");
  EXPECT_EQ(empty.result_int(), 200u);
  EXPECT_EQ(empty.body(), "{\"items\":[],\"limit\":20,\"offset\":0}\n");
}

TEST_F(ContentRevisions, OtherMethodsAnswerAsTheReadEndpointsDo) {
  // The requests carry an identity, so a 405 here holds even for a caller who is logged in.
  const testing_web::Fields identified{{"X-Test-Identity", "tux"}};
  for (const char* path : {"/api/content/alpha/revisions", "/api/content/alpha/revisions/1"}) {
    for (const char* method : {"HEAD", "PUT", "POST", "DELETE", "get"}) {
      // POST on the history itself brings a retired article back, DELETE purges it.
      const std::string_view verb = method;
      // Skips the two methods for the history path alone. The path of a single revision ends in
      // "/1", so POST and DELETE are still expected to be refused there.
      if ((verb == "POST" || verb == "DELETE") && std::string_view(path).ends_with("revisions")) {
        continue;
      }
      const http::Response w = serve(method, path, {}, identified);
      EXPECT_EQ(w.result_int(), 405u) << method << " " << path;
      EXPECT_EQ(w.body(), "") << method << " " << path;
    }
    // Sent without an identity and still answered. The methods listed are the same for both paths
    // and include some that these paths refuse with 405.
    const http::Response options = serve("OPTIONS", path);
    EXPECT_EQ(options.result_int(), 204u);
    EXPECT_EQ(field(options, "Access-Control-Allow-Methods"), "GET, POST, PUT, DELETE, OPTIONS");
    // An identified PUT or POST on a history reads no body: nothing there takes one.
    EXPECT_FALSE(root->readsBody(request("PUT", path, {}, identified)));
    EXPECT_FALSE(root->readsBody(request("POST", path, {}, identified)));
  }
  // The counterpart to the checks above: the same identity on the article's own path does have its
  // body read, so it is the path that makes the difference.
  EXPECT_TRUE(root->readsBody(request("PUT", "/api/content/alpha", {}, identified)));
}

// Tests the splitting alone, without an App. Slug and number come back exactly as they stand in
// the path, spaces and "x" included; judging them is left to later steps. A trailing slash, a
// further segment or a slash within the slug means no match.
TEST(RevisionPath, SplitsTheSlugFromTheRevision) {
  const struct {
    const char* path;
    bool matches;
    const char* slug;
    const char* number;  // null: the history itself
  } cases[] = {
      {"/api/content/alpha/revisions", true, "alpha", nullptr},
      {"/api/content/alpha/revisions/12", true, "alpha", "12"},
      {"/api/content/ Alpha /revisions/x", true, " Alpha ", "x"},
      {"/api/content/alpha", false, "", nullptr},
      {"/api/content/alpha/revisions/", false, "", nullptr},
      {"/api/content/alpha/revisions/1/2", false, "", nullptr},
      {"/api/content/alpha/revision", false, "", nullptr},
      {"/api/content/a/b/revisions", false, "", nullptr},
      {"/api/other/alpha/revisions", false, "", nullptr},
  };
  for (const auto& c : cases) {
    const auto parts = revisionPath(c.path);
    // Has to be fatal, because the lines below read the parts.
    ASSERT_EQ(parts.has_value(), c.matches) << c.path;
    if (!parts) continue;
    EXPECT_EQ(parts->slug, c.slug) << c.path;
    // Whether a number is there separates the history from a single revision, so its absence is
    // checked apart from its value.
    EXPECT_EQ(parts->number.has_value(), c.number != nullptr) << c.path;
    if (c.number) {
      EXPECT_EQ(*parts->number, c.number) << c.path;
    }
  }
  // The largest 64-bit unsigned value is still read. One more would overflow and gives 0, which
  // names no revision, so such a path ends in "revision not found" and can't wrap round to a real
  // one.
  EXPECT_EQ(revisionNumber("18446744073709551615"), 18446744073709551615u);
  EXPECT_EQ(revisionNumber("18446744073709551616"), 0u);
}

}  // namespace
}  // namespace vemra
