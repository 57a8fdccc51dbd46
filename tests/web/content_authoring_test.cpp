// The author's endpoints over the real store, through the root handler as the server serves
// them: creation, retirement, and the entity tag that keeps two editors from overwriting each
// other.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/content_query.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"
#include "web/app.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::Fields;
using testing_web::publishedBy;
using testing_web::request;

// Sends creations, edits and deletions through the App with different credentials, then checks
// both the replies and what the shared store holds afterwards. Requests are signed either with a
// bearer token from a demo login or with the single sign-on header, and the store starts with one
// published article for each of the two demo users. The tables of cases run in order against one
// store, so a row may depend on what earlier rows created, changed or left alone. Each test gets a
// fresh fixture, so nothing carries over between tests.
constexpr const char* kSSOToken = "proxy-Secret-42";

// The title is pasted in without escaping, so it must hold no quotes or backslashes. extra goes in
// before the closing brace and has to bring its own leading comma, as in `,"slug":"intro"`. The
// status is draft, so an article saved with this text stops being published.
std::string body(const std::string& title, const std::string& extra = {}) {
  return R"({"title":")" + title + R"(","summary":"S","body":"B","status":"draft")" + extra + "}";
}

// Members are initialised in the order they are declared, and the order counts: root needs store,
// sso and demo, and the zadu and tux headers are made by logging in through demo.
class ContentAuthoring : public ::testing::Test {
 protected:
  std::shared_ptr<DemoAuth> demo = std::make_shared<DemoAuth>(
      std::map<std::string, std::string>{{"zadu", "zadu-Pass"}, {"tux", "tux pass"}});
  std::shared_ptr<const ITokenVerifier> sso =
      std::make_shared<SSOTokenVerifier>("X-SSO-Token", kSSOToken, "");
  // The counts expected further down start from these two articles, and the slug intro being taken
  // is what the slug and conflict cases rely on.
  std::shared_ptr<MemoryStore> store =
      openMemoryStore({publishedBy("intro", "zadu"), publishedBy("tux-notes", "tux")}, "").value();
  std::unique_ptr<App> root = std::make_unique<App>(
      AppParts{
          .store = store, .answers = testing_web::cachedAnswers(store), .sso = sso, .demo = demo},
      "*");
  const Fields zadu = as("zadu", "zadu-Pass");
  const Fields tux = as("tux", "tux pass");
  const Fields proxy = {{"X-SSO-Token", kSSOToken}};

  Fields as(const char* user, const char* password) {
    return {{"Authorization", "Bearer " + demo->login(user, password).value().token}};
  }
  http::Response serve(const char* method, std::string path, const Fields& fields,
                       std::string content = {}) {
    return testing_web::serve(*root,
                              request(method, std::move(path), {}, fields, std::move(content)));
  }
  // Counts in the store itself, not through a reply, so a refused request that still left
  // something behind would show. The page limit of 100 caps the count.
  std::size_t articles() {
    return vemra::testing::listed(*store, 100, 0, "", "", {}).value().size();
  }
};

// Takes the fields by value, so the fixture's shared credentials stay as they are and each call
// yields its own extended copy.
Fields with(Fields fields, std::string name, std::string value) {
  fields.emplace_back(std::move(name), std::move(value));
  return fields;
}

// A made slug that is taken gets the next free number: intro exists from the start, so "Intro"
// becomes intro-2, and "INTRO!", which reduces to the same word, finds both taken and becomes
// intro-3. The rows must therefore keep their order.
TEST_F(ContentAuthoring, CreateAnswers201WithTheArticleItsTagAndItsAddress) {
  const struct {
    const char* label;
    Fields who;
    std::string content;
    std::string slug;  // as made or given
    std::string author;
  } cases[] = {
      {"made slug", zadu, body("Shell Pipes"), "shell-pipes", "zadu"},
      {"made slug, taken", zadu, body("Intro"), "intro-2", "zadu"},
      {"made slug, taken twice", zadu, body("INTRO!"), "intro-3", "zadu"},
      // The paths of the lists below /api/content/ are never an article's.
      {"made slug, a list's path", zadu, body("Categories"), "categories-2", "zadu"},
      {"made slug, the other list's path", tux, body("Badges!"), "badges-2", "tux"},
      {"accents folded", tux, body("Caf\xC3\xA9 cr\xC3\xA8me"), "cafe-creme", "tux"},
      {"given slug, normalised", tux, body("Any", R"(,"slug":" My-Slug ")"), "my-slug", "tux"},
      {"single sign-on identity", proxy, body("Proxy notes"), "proxy-notes", "sso-owner"},
  };
  for (const auto& c : cases) {
    const http::Response w = serve("POST", "/api/content", c.who, c.content);
    // Stops at the first failure, because the lookup below needs the article to exist and later
    // rows count on the slugs made here.
    ASSERT_EQ(w.result_int(), 201u) << c.label << " " << w.body();
    EXPECT_EQ(field(w, "Location"), "/api/content/" + c.slug) << c.label;
    const Content stored = findArticle(*store->snapshot(), c.slug).value();
    EXPECT_EQ(stored.author, c.author) << c.label;
    // The reply is exactly what reading the new article (a draft: its author's) answers, tag
    // included.
    const http::Response read = serve("GET", "/api/content/" + c.slug, c.who);
    EXPECT_EQ(w.body(), read.body()) << c.label;
    EXPECT_EQ(field(w, "ETag"), field(read, "ETag")) << c.label;
    // Sixteen characters and the two quotes that belong to an entity tag.
    EXPECT_EQ(field(w, "ETag").size(), 18u) << c.label;
  }
  // The single-sign-on identity may edit and retire what it wrote.
  EXPECT_EQ(serve("PUT", "/api/content/proxy-notes", proxy, body("Edited")).result_int(), 200u);
  EXPECT_EQ(serve("DELETE", "/api/content/proxy-notes", proxy).result_int(), 204u);
}

// A slug the author gives is never numbered to make it fit: where a made slug would become
// intro-2, a given one that is taken answers 409. It is normalised before the check, so " Badges "
// collides with the list's path badges.
TEST_F(ContentAuthoring, RefusedCreationsChangeNothing) {
  const struct {
    const char* label;
    Fields who;
    std::string content;
    unsigned status;
    std::string error;
  } cases[] = {
      {"no identity", {}, body("New"), 401, "authentication required"},
      {"unknown token",
       {{"Authorization", "Bearer 00"}},
       body("New"),
       401,
       "authentication required"},
      {"wrong single sign-on",
       {{"X-SSO-Token", "nope"}},
       body("New"),
       401,
       "authentication required"},
      {"given slug taken", zadu, body("New", R"(,"slug":"intro")"), 409, "slug already exists"},
      {"given slug, a list's path", zadu, body("New", R"(,"slug":"categories")"), 409,
       "slug already exists"},
      {"given slug, the other list's path", zadu, body("New", R"(,"slug":" Badges ")"), 409,
       "slug already exists"},
      {"given slug invalid", zadu, body("New", R"(,"slug":"a--b")"), 400, "invalid content"},
      {"blank title", zadu, body(" "), 400, "invalid content"},
      {"blank body", zadu, R"({"title":"T","body":"  "})", 400, "invalid content"},
      {"not JSON", zadu, "{", 400, "invalid JSON"},
      {"wrong kind", zadu, R"({"title":5})", 400, "invalid JSON"},
      {"title too long", zadu, body(std::string(1001, 't')), 400, "content too large"},
  };
  for (const auto& c : cases) {
    const http::Response w = serve("POST", "/api/content", c.who, c.content);
    EXPECT_EQ(w.result_int(), c.status) << c.label;
    EXPECT_EQ(w.body(), "{\"error\":\"" + c.error + "\"}\n") << c.label;
    EXPECT_EQ(w.count("Location"), 0u) << c.label;
  }
  // Only the two articles from the fixture are left, so no refused row stored anything.
  EXPECT_EQ(articles(), 2u);
}

// The refused rows come first and must leave intro in place for the owner's row, whose "Intro"
// shows that the path is normalised too. The last row repeats the deletion and finds nothing.
TEST_F(ContentAuthoring, DeleteIsTheOwnersAndADeletedSlugReadsAsUnknown) {
  const struct {
    const char* label;
    Fields who;
    std::string path;
    unsigned status;
    std::string reply;
  } cases[] = {
      {"no identity", {}, "/api/content/intro", 401, R"({"error":"authentication required"})"},
      {"other user", tux, "/api/content/intro", 403,
       R"({"error":"you can only edit your own content"})"},
      {"unknown", zadu, "/api/content/no-such", 404, R"({"error":"content not found"})"},
      {"invalid slug", zadu, "/api/content/a/b", 404, R"({"error":"content not found"})"},
      {"owner", zadu, "/api/content/Intro", 204, ""},
      {"twice", zadu, "/api/content/intro", 404, R"({"error":"content not found"})"},
  };
  for (const auto& c : cases) {
    const http::Response w = serve("DELETE", c.path, c.who);
    EXPECT_EQ(w.result_int(), c.status) << c.label;
    // A 204 has no body at all, not even the newline that ends the JSON replies.
    EXPECT_EQ(w.body(), c.reply.empty() ? "" : c.reply + "\n") << c.label;
  }
  EXPECT_EQ(serve("GET", "/api/content/intro", {}).result_int(), 404u);
  // A PUT to a deleted slug does not bring the article back, not even for its former owner.
  EXPECT_EQ(serve("PUT", "/api/content/intro", zadu, body("Back")).body(),
            "{\"error\":\"content not found\"}\n");
  EXPECT_EQ(articles(), 1u);
  // The slug is free for a new article.
  EXPECT_EQ(serve("POST", "/api/content", tux, body("Intro")).result_int(), 201u);
  // Ownership goes with the article, not the slug: the new intro belongs to tux, who created it,
  // though zadu owned the deleted one.
  EXPECT_EQ(findArticle(*store->snapshot(), "intro").value().author, "tux");
}

TEST_F(ContentAuthoring, EditorsChangeAnyArticleAuthorsTheirOwnAndRevisionsNameWhoDidIt) {
  // A second App over the same store, this time with rules that read a person's name from a header
  // and make alice an editor.
  const App named(AppParts{.store = store,
                           .answers = testing_web::cachedAnswers(store),
                           .sso = sso,
                           .demo = demo,
                           .identityRules = {.userHeader = "X-SSO-User", .editors = {"alice"}}},
                  "*");
  // The name counts only beside the valid single sign-on token; the row that sends the header
  // without it gets 401.
  const auto person = [&](const char* name) { return with(proxy, "X-SSO-User", name); };
  // The owner rule answers 400 to a PUT but 403 to a DELETE, so each step states its own status.
  // The two accepted edits of intro, alice's and then zadu's, are the revisions read back below.
  const struct {
    const char* label;
    Fields who;
    const char* method;
    const char* slug;
    unsigned status;
  } steps[] = {
      {"an author may not edit another's article", person("bob"), "PUT", "intro", 400},
      {"nor delete it", person("bob"), "DELETE", "tux-notes", 403},
      {"the header alone names nobody", {{"X-SSO-User", "alice"}}, "PUT", "intro", 401},
      {"an editor edits another's article", person("alice"), "PUT", "intro", 200},
      {"a demo author edits their own", zadu, "PUT", "intro", 200},
      {"an editor deletes another's article", person("alice"), "DELETE", "tux-notes", 204},
  };
  for (const auto& step : steps) {
    const std::string content = std::string(step.method) == "PUT" ? body("Edited") : "";
    const http::Response w = testing_web::serve(
        named,
        request(step.method, std::string("/api/content/") + step.slug, {}, step.who, content));
    EXPECT_EQ(w.result_int(), step.status) << step.label << ": " << w.body();
  }
  // The history of drafts and of a deleted article: an editor's to read.
  const std::string intro = testing_web::serve(named, request("GET", "/api/content/intro/revisions",
                                                              {}, person("alice"), ""))
                                .body();
  EXPECT_NE(intro.find(R"("revision":2,"operation":"updated")"), std::string::npos) << intro;
  EXPECT_NE(intro.find(R"("status":"draft","actor":"zadu"})"), std::string::npos) << intro;
  EXPECT_NE(intro.find(R"("status":"draft","actor":"alice"})"), std::string::npos) << intro;
  // Deleting is itself recorded: tux-notes was never edited, so its revision 1 is alice's
  // deletion, and it still carries the content. Revisions are numbered per article, since intro
  // has a revision 1 of its own.
  const std::string deleted =
      testing_web::serve(
          named, request("GET", "/api/content/tux-notes/revisions/1", {}, person("alice"), ""))
          .body();
  EXPECT_NE(deleted.find(R"("actor":"alice","content":)"), std::string::npos) << deleted;
}

TEST_F(ContentAuthoring, IfMatchGuardsSavesAndDeletesAgainstChangesMeanwhile) {
  const std::string opened = field(serve("GET", "/api/content/intro", {}), "ETag");
  ASSERT_EQ(opened.size(), 18u);

  // Tab A saves with the tag it opened; its reply carries the new tag.
  const http::Response a =
      serve("PUT", "/api/content/intro", with(zadu, "If-Match", opened), body("From tab A"));
  ASSERT_EQ(a.result_int(), 200u) << a.body();
  // The save turned the article into a draft, so the read that confirms this tag is made as zadu
  // rather than without credentials.
  const std::string current = field(a, "ETag");
  EXPECT_NE(current, opened);
  EXPECT_EQ(field(serve("GET", "/api/content/intro", zadu), "ETag"), current);

  // Tab B still holds the old tag: refused, nothing changed. So is a change that is to happen
  // only while the article is not as it is now (If-None-Match).
  const struct {
    const char* label;
    std::string value;
    unsigned status;
    std::string header = "If-Match";
  } cases[] = {
      {"stale tag", opened, 412},
      {"weak form of the current tag", "W/" + current, 412},
      {"not a tag", "abc", 412},
      {"stale among others", "\"0000000000000000\", " + opened, 412},
      {"If-None-Match the current tag", current, 412, "If-None-Match"},
      {"If-None-Match the weak form of the current tag", "W/" + current, 412, "If-None-Match"},
      {"If-None-Match any tag", "*", 412, "If-None-Match"},
  };
  // Both methods are tried for each row. Had one been let through, the article's tag would change
  // or the article vanish, and the rows after it would no longer test what their labels say.
  for (const auto& c : cases) {
    const http::Response put =
        serve("PUT", "/api/content/intro", with(zadu, c.header, c.value), body("From tab B"));
    EXPECT_EQ(put.result_int(), c.status) << c.label;
    EXPECT_EQ(put.body(), "{\"error\":\"content changed\"}\n") << c.label;
    EXPECT_EQ(serve("DELETE", "/api/content/intro", with(zadu, c.header, c.value)).result_int(),
              c.status)
        << c.label;
  }
  // That the article is found shows no DELETE took effect, and its title shows no PUT did.
  EXPECT_EQ(findArticle(*store->snapshot(), "intro").value().title, "From tab A");

  // The current tag among others, the wildcard, and no condition at all go ahead.
  const std::string listed = "\"0000000000000000\", " + current;
  const http::Response b =
      serve("PUT", "/api/content/intro", with(zadu, "If-Match", listed), body("From tab B"));
  EXPECT_EQ(b.result_int(), 200u);
  EXPECT_EQ(
      serve("PUT", "/api/content/intro", with(zadu, "If-Match", "*"), body("Star")).result_int(),
      200u);
  EXPECT_EQ(serve("PUT", "/api/content/intro", zadu, body("Plain")).result_int(), 200u);
  // The opened tag is long out of date, so the condition "not this version" holds and the save
  // goes ahead.
  EXPECT_EQ(serve("PUT", "/api/content/intro", with(zadu, "If-None-Match", opened), body("Not"))
                .result_int(),
            200u);
  // The owner rule comes before the condition.
  EXPECT_EQ(serve("PUT", "/api/content/intro", with(tux, "If-Match", opened), body("x")).body(),
            "{\"error\":\"you can only edit your own content\"}\n");
  const std::string last = field(serve("GET", "/api/content/intro", {}), "ETag");
  EXPECT_EQ(serve("DELETE", "/api/content/intro", with(zadu, "If-Match", last)).result_int(), 204u);
}

}  // namespace
}  // namespace vemra
