/*
 * Drives PUT on an article path through a whole App and checks the status, the JSON reply and what
 * reaches the store. Most tests use a recording store seeded with one article by "zadu"; its
 * submitted, actors and conditioned lists show what the endpoint handed on, and an empty list
 * shows that a request was refused earlier. A request has to pass identification, then decoding of
 * the body, then the store's own checks, and the tests follow that order. The last test swaps in a
 * real memory store to show which fields an edit may change.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/content_json.hpp"
#include "content/content_query.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"
#include "web/app.hpp"
#include "web/recording_store.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;
using testing_web::request;

constexpr const char* kSSOToken = "proxy-Secret-42";

// The article each fixture starts from. The offset of 7200 seconds makes the times print as
// +02:00, and updatedAt lies exactly one day (86400 seconds) after createdAt.
Content storedArticle() {
  Content c;
  c.id = 7;
  c.slug = "rust-intro";
  c.title = "Old title";
  c.status = "published";
  c.published = true;
  c.category = "rust";
  c.author = "zadu";
  c.createdAt = Time::withOffset(1714557600, 0, 7200);
  c.updatedAt = Time::withOffset(1714644000, 0, 7200);
  return c;
}

// Builds the expected reply with the production writer, so a test compares whole articles without
// spelling out JSON. The line feed is part of the reply and has to be added here.
std::string encoded(const Content& c) {
  std::string out;
  json::Writer w(out);
  writeContent(w, c);
  return out + "\n";
}

// Members are initialised in the order they are declared, so handler has to stay below demo, sso
// and store, which it is built from. The store is shared with the App, so a test can change its
// state or read its records between requests.
class ContentEdit : public ::testing::Test {
 protected:
  std::shared_ptr<DemoAuth> demo = std::make_shared<DemoAuth>(
      std::map<std::string, std::string>{{"zadu", "zadu-Pass"}, {"tux", "tux pass"}});
  std::shared_ptr<const ITokenVerifier> sso =
      std::make_shared<SSOTokenVerifier>("X-SSO-Token", kSSOToken, "");
  std::shared_ptr<fakes::RecordingStore> store = [] {
    auto s = std::make_shared<fakes::RecordingStore>();
    s->stored = storedArticle();
    return s;
  }();
  std::unique_ptr<App> handler = testing_web::appOver(store, sso, demo);

  // Logs in anew on each call and wraps the token as a bearer header. The result is unwrapped
  // unchecked, so the pair must be one of those given to demo.
  Fields as(const char* user, const char* password) {
    return {{"Authorization", "Bearer " + demo->login(user, password).value().token}};
  }

  // Takes the App as a parameter so that the same call serves the recording store and the real
  // one; the path is sent as given.
  http::Response put(const App& h, std::string path, std::string body, const Fields& fields) {
    return testing_web::serve(h, request("PUT", std::move(path), {}, fields, std::move(body)));
  }
  http::Response put(std::string body, const Fields& fields) {
    return put(*handler, "/api/content/rust-intro", std::move(body), fields);
  }
};

// Compares the whole body, line feed included. The message is pasted in without JSON escaping, so
// it must not hold quotes, backslashes or other characters that the writer escapes.
void expectError(const http::Response& w, unsigned status, const std::string& message,
                 const std::string& label) {
  EXPECT_EQ(w.result_int(), status) << label;
  EXPECT_EQ(w[http::beast::field::content_type], "application/json") << label;
  EXPECT_EQ(w.body(), "{\"error\":\"" + message + "\"}\n") << label;
}

// Each stranger sends one malformed and one valid body. Both must answer 401: if decoding came
// first, "not json" would answer 400 instead. An unknown bearer token and a wrong SSO token count
// the same as no credentials.
TEST_F(ContentEdit, WithoutIdentityTheBodyIsNeverRead) {
  const Fields strangers[] = {{}, {{"Authorization", "Bearer 0123"}}, {{"X-SSO-Token", "nope"}}};
  for (const Fields& fields : strangers) {
    for (const char* body : {"not json", R"({"title":"New"})"}) {
      expectError(put(body, fields), 401, "authentication required", body);
    }
  }
  EXPECT_TRUE(store->submitted.empty());
}

// The sender owns the article, so only the body can be at fault. Besides broken syntax, the cases
// cover a wrong top-level type, wrong field types, an id that is negative or fractional, and times
// that are not RFC 3339, such as one with a space in place of the T.
TEST_F(ContentEdit, UndecodableBodiesAreInvalidJSON) {
  const Fields zadu = as("zadu", "zadu-Pass");
  const char* bodies[] = {
      "",
      "not json",
      R"({"title":"New")",
      R"(["title"])",
      R"({"title":5})",
      R"({"badges":"go"})",
      R"({"published":"yes"})",
      R"({"id":-1})",
      R"({"id":1.5})",
      R"({"createdAt":"yesterday"})",
      R"({"createdAt":"2024-05-01 10:00:00Z"})",
      R"({"updatedAt":17})",
  };
  for (const char* body : bodies) expectError(put(body, zadu), 400, "invalid JSON", body);
  EXPECT_TRUE(store->submitted.empty());
}

TEST_F(ContentEdit, SavesThroughTheOwnerRuleWithTheIdentity) {
  // The body names another slug and another author. Neither takes effect: the reply is the stored
  // article with only its title replaced.
  const http::Response w = put(R"({"slug":"other-article","title":"New title","author":"tux"})",
                               as("zadu", "zadu-Pass"));
  EXPECT_EQ(w.result_int(), 200u);
  EXPECT_EQ(w[http::beast::field::content_type], "application/json");
  Content saved = storedArticle();
  saved.title = "New title";
  EXPECT_EQ(w.body(), encoded(saved));

  ASSERT_EQ(store->submitted.size(), 1u);
  EXPECT_EQ(store->submitted[0].slug, "rust-intro");  // the path names the article
  EXPECT_EQ(store->submitted[0].title, "New title");
  // The actor comes from the token, not from the "tux" in the body.
  EXPECT_EQ(store->actors[0], "zadu");
}

// Nothing is trimmed, folded or split at this level: the empty remainder, the outer spaces and the
// inner slash all arrive as sent. Cleaning up or refusing a slug is left to the store.
TEST_F(ContentEdit, TheSlugIsThePathRemainderUnchanged) {
  const Fields zadu = as("zadu", "zadu-Pass");
  for (const char* path : {"/api/content/", "/api/content/ Rust-Intro ", "/api/content/a/b"}) {
    EXPECT_EQ(put(*handler, path, "null", zadu).result_int(), 200u) << path;
  }
  ASSERT_EQ(store->submitted.size(), 3u);
  EXPECT_EQ(store->submitted[0].slug, "");
  EXPECT_EQ(store->submitted[1].slug, " Rust-Intro ");
  EXPECT_EQ(store->submitted[2].slug, "a/b");
  EXPECT_EQ(store->submitted[0].title, "");  // null decodes to an empty article
}

// A refusal on ownership is a 400, not a 403, and it comes from the store: both attempts are
// recorded with their actor. The SSO token stands for the user "sso-owner".
TEST_F(ContentEdit, OtherAuthorsAreRefused) {
  expectError(put(R"({"title":"Mine now"})", as("tux", "tux pass")), 400,
              "you can only edit your own content", "tux");
  expectError(put(R"({"title":"Mine now"})", {{"X-SSO-Token", kSSOToken}}), 400,
              "you can only edit your own content", "sso");
  ASSERT_EQ(store->actors.size(), 2u);
  EXPECT_EQ(store->actors[0], "tux");
  EXPECT_EQ(store->actors[1], "sso-owner");

  // With the author changed to match, the same token is accepted, so the refusal above hung on
  // ownership and not on the kind of login.
  store->stored.author = "sso-owner";
  EXPECT_EQ(put(R"({"title":"Proxy edit"})", {{"X-SSO-Token", kSSOToken}}).result_int(), 200u);
}

TEST_F(ContentEdit, StoreErrorsAnswer400WithTheirTextAndAnUnreachableStore503) {
  const Fields zadu = as("zadu", "zadu-Pass");
  const struct {
    ErrorKind kind;
    const char* message;
    unsigned status;
  } cases[] = {
      {ErrorKind::BadInput, "invalid content", 400},
      {ErrorKind::NotFound, "content not found", 400},
      {ErrorKind::StorageFailure, "rename /data/content.json.tmp: permission denied", 400},
      {ErrorKind::Unavailable, "store unavailable", 503},
  };
  // Kind and message are set afresh before each request, as the store would otherwise go on
  // failing as in the previous case. Only Unavailable changes the status; the text is passed on
  // word for word in each case.
  for (const auto& c : cases) {
    store->failureKind = c.kind;
    store->failure = c.message;
    expectError(put(R"({"title":"New"})", zadu), c.status, c.message, c.message);
  }
}

// The store checks the condition itself; the endpoint hands on what the request asks.
TEST_F(ContentEdit, TheRequestsConditionReachesTheStore) {
  Fields conditional = as("zadu", "zadu-Pass");
  conditional.emplace_back("If-Match", "\"0123456789abcdef\"");
  EXPECT_EQ(put(R"({"title":"New"})", as("zadu", "zadu-Pass")).result_int(), 200u);
  EXPECT_EQ(put(R"({"title":"New"})", conditional).result_int(), 200u);
  // Both edits answer 200, so only this record tells them apart: no condition for the first, one
  // for the second.
  EXPECT_EQ(store->conditioned, (std::vector<bool>{false, true}));
}

// The same endpoint over the real store: the owner rule and what an edit may change.
TEST_F(ContentEdit, EditsTheRealStoreUnderTheOwnerRule) {
  // Both articles are copies of the one with id 7, so the id is cleared to keep them from both
  // claiming it.
  Content tuxArticle = storedArticle();
  tuxArticle.id = 0;
  tuxArticle.slug = "go-basics";
  tuxArticle.author = "tux";
  Content zaduArticle = storedArticle();
  zaduArticle.id = 0;
  zaduArticle.body = "Body";
  zaduArticle.badges = std::vector<std::string>{"rust"};
  auto built = openMemoryStore({tuxArticle, zaduArticle}, "");
  ASSERT_TRUE(built) << built.error().message;
  const std::shared_ptr<MemoryStore> real = *built;
  const App app(
      AppParts{
          .store = real, .answers = testing_web::cachedAnswers(real), .sso = sso, .demo = demo},
      "https://app.example");
  const App* h = &app;
  const Fields zadu = as("zadu", "zadu-Pass");
  // A copy taken ahead of the edits, to compare with the article afterwards.
  const Content before = findArticle(*real->snapshot(), "rust-intro").value();

  // Mixes fields an edit may change (title, body, status, badges) with ones it may not (id,
  // category, createdAt); the checks at the end tell them apart.
  const std::string edit =
      R"({"title":"New","body":"New body","status":"draft","badges":[],)"
      R"("id":99,"author":"zadu","category":"go","createdAt":"2020-01-01T00:00:00Z"})";
  // The body claims "zadu" as author, yet the edit is refused, because the stored author "tux"
  // decides.
  expectError(put(*h, "/api/content/go-basics", edit, zadu), 400,
              "you can only edit your own content", "tux's article");
  EXPECT_EQ(findArticle(*real->snapshot(), "go-basics").value().title, "Old title");
  expectError(put(*h, "/api/content/no-such-article", edit, zadu), 400, "content not found", "");
  expectError(put(*h, "/api/content/", edit, zadu), 400, "invalid content", "empty slug");
  expectError(put(*h, "/api/content/rust-intro", R"({"title":"  ","body":"b"})", zadu), 400,
              "invalid content", "blank title");

  // The upper-case path still finds "rust-intro", as the real store folds the slug.
  const http::Response w = put(*h, "/api/content/RUST-INTRO", edit, zadu);
  ASSERT_EQ(w.result_int(), 200u) << w.body();
  const Content after = findArticle(*real->snapshot(), "rust-intro").value();
  EXPECT_EQ(w.body(), encoded(after));
  EXPECT_EQ(after.id, before.id);
  EXPECT_EQ(after.author, "zadu");
  EXPECT_EQ(after.category, "rust");
  EXPECT_EQ(after.createdAt, before.createdAt);
  // The request carries no updatedAt, so the later time was set by the edit itself.
  EXPECT_GT(after.updatedAt, before.updatedAt);
  EXPECT_EQ(after.title, "New");
  // The article had the badge "rust"; the empty list cleared it, and an article without badges is
  // written with null rather than [].
  EXPECT_NE(w.body().find("\"badges\":null"), std::string::npos) << w.body();
}

}  // namespace
}  // namespace vemra
