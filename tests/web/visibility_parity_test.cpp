// Who sees what, over both stores: every viewer (anonymous, the author, another author, an
// editor) asks every way there is (one article, the list, search, the feed, the sitemap, the
// history) about an article in every state (draft, review, scheduled, published, archived,
// deleted), and the memory store and the database store answer alike. The clock is a seam: a
// scheduled article appears when the clock passes its time, with no write.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/content_query.hpp"
#include "support/both_stores.hpp"
#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"
#include "web/app.hpp"
#include "web/content_cache.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::Fields;

// Every article is zadu's; "scheduled" is published at 2031-01-01, between the two clocks.
constexpr const char* kContentFile = R"({
  "content": [
    {"slug": "draft", "title": "Vis draft", "body": "B", "status": "draft", "author": "zadu",
     "createdAt": "2024-01-01T00:00:00Z", "updatedAt": "2024-01-01T00:00:00Z"},
    {"slug": "review", "title": "Vis review", "body": "B", "status": "review", "author": "zadu",
     "createdAt": "2024-01-01T00:00:00Z", "updatedAt": "2024-01-01T00:00:00Z"},
    {"slug": "scheduled", "title": "Vis scheduled", "body": "B", "status": "published",
     "published": true, "author": "zadu", "publishedAt": "2031-01-01T00:00:00Z",
     "createdAt": "2024-01-01T00:00:00Z", "updatedAt": "2024-01-01T00:00:00Z"},
    {"slug": "published", "title": "Vis published", "body": "B", "status": "published",
     "published": true, "author": "zadu", "publishedAt": "2024-01-01T00:00:00Z",
     "createdAt": "2024-01-01T00:00:00Z", "updatedAt": "2024-01-01T00:00:00Z"},
    {"slug": "archived", "title": "Vis archived", "body": "B", "status": "archived",
     "author": "zadu", "createdAt": "2024-01-01T00:00:00Z", "updatedAt": "2024-01-01T00:00:00Z"}
  ]
})";

const Time kBefore = Time::withOffset(1924992000 - 3600, 0, 0);  // 2030-12-31T23:00:00Z
const Time kAfter = Time::withOffset(1924992000 + 3600, 0, 0);   // 2031-01-01T01:00:00Z

enum Viewer { kAnonymous, kAuthor, kOtherAuthor, kEditor };
const char* const kViewerNames[] = {"", "zadu", "tux", "gopher"};
const char* const kSlugs[] = {"draft", "review", "scheduled", "published", "archived", "deleted"};

// What each viewer sees of each article, before the scheduled time: the author and the editor
// everything that exists, anyone else what is published and archived. The history of the deleted
// article is its author's and the editors'.
bool seesArticle(Viewer v, const std::string& slug) {
  if (slug == "deleted") return false;
  return v == kAuthor || v == kEditor || slug == "published" || slug == "archived";
}
bool seesHistory(Viewer v, const std::string& slug) {
  if (slug == "deleted") return v == kAuthor || v == kEditor;
  return seesArticle(v, slug);
}

class VisibilityParity : public vemra::testing::FreshDatabase {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FreshDatabase::SetUp());
    folder =
        std::filesystem::temp_directory_path() / ("vemra-visibility-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"memory.json", "postgres.json"}) {
      std::ofstream(folder / name) << kContentFile;
    }
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Every article changed once by its author, so that each has a history, and one more created
  // and deleted.
  static void writeHistory(ContentStore& store) {
    for (const char* slug : kSlugs) {
      if (std::string(slug) == "deleted") continue;
      auto article = findArticle(*store.snapshot(), slug).value();
      article.summary = "changed";
      ASSERT_TRUE(store.update(article, "zadu", nullptr)) << slug;
    }
    Content gone;
    gone.slug = "deleted";
    gone.title = "Vis deleted";
    gone.body = "B";
    gone.status = "published";
    ASSERT_TRUE(store.create(gone, "zadu"));
    ASSERT_TRUE(store.remove("deleted", "zadu", nullptr));
  }

  // The application over the store, its clock read from `now`, gopher an editor.
  static std::unique_ptr<App> appOver(const std::shared_ptr<ContentStore>& store,
                                      std::shared_ptr<DemoAuth> demo,
                                      const std::atomic<std::int64_t>& now) {
    return std::make_unique<App>(
        AppParts{.store = store,
                 .answers = std::make_shared<const ContentCache>(*store),
                 .sso = std::make_shared<SSOTokenVerifier>("X-SSO-Token", "", ""),
                 .demo = std::move(demo),
                 .identityRules = {.userHeader = {}, .editors = {"gopher"}},
                 .clock = [&now] { return Time::withOffset(now.load(), 0, 0); },
                 .publicUrl = "https://site.example"},
        "https://site.example");
  }

  std::filesystem::path folder;
};

// Whether each way of asking shows the slug to the viewer: one article, the list, search, the
// feed, the sitemap, the history.
struct Seen {
  bool get, list, search, feed, sitemap, history;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "get " << s.get << " list " << s.list << " search " << s.search << " feed "
             << s.feed << " sitemap " << s.sitemap << " history " << s.history;
}

TEST_F(VisibilityParity, EveryViewerSeesTheSameThroughBothStores) {
  vemra::testing::BothStores stores;
  ASSERT_NO_FATAL_FAILURE(vemra::testing::openBothStores(folder, url, stores));

  for (const std::shared_ptr<ContentStore>& store :
       {std::shared_ptr<ContentStore>(stores.memory),
        std::shared_ptr<ContentStore>(stores.postgres)}) {
    SCOPED_TRACE(store == stores.memory ? "memory store" : "database store");
    ASSERT_NO_FATAL_FAILURE(writeHistory(*store));
    auto demo = std::make_shared<DemoAuth>(std::map<std::string, std::string>{
        {"zadu", "zadu pass"}, {"tux", "tux pass"}, {"gopher", "gopher pass"}});
    std::atomic<std::int64_t> now = kBefore.unixSeconds();
    const auto root = appOver(store, demo, now);
    std::map<Viewer, Fields> fields;
    for (const Viewer v : {kAnonymous, kAuthor, kOtherAuthor, kEditor}) {
      if (v == kAnonymous) continue;
      const std::string name = kViewerNames[v];
      fields[v] = {{"Authorization", "Bearer " + demo->login(name, name + " pass").value().token}};
    }
    const auto get = [&](Viewer v, const std::string& target) {
      const auto mark = target.find('?');
      const std::string query = mark == std::string::npos ? "" : target.substr(mark + 1);
      return testing_web::serve(
          *root, testing_web::request("GET", target.substr(0, mark), query, fields[v], ""));
    };
    const auto seen = [&](Viewer v, const std::string& slug) {
      const std::string listed = "\"slug\":\"" + slug + "\"";
      const std::string linked = "/content/" + slug + "<";
      const http::Response one = get(v, "/api/content/" + slug);
      const http::Response history = get(v, "/api/content/" + slug + "/revisions");
      for (const http::Response* hidden : {&one, &history}) {
        if (hidden->result_int() == 404) {
          EXPECT_EQ(hidden->body(), "{\"error\":\"content not found\"}\n");
        }
      }
      return Seen{one.result_int() == 200,
                  get(v, "/api/content?limit=100").body().find(listed) != std::string::npos,
                  get(v, "/api/content?q=vis&limit=100").body().find(listed) != std::string::npos,
                  get(v, "/feed.xml").body().find(linked) != std::string::npos,
                  get(v, "/sitemap.xml").body().find(linked) != std::string::npos,
                  history.result_int() == 200};
    };

    for (const Viewer v : {kAnonymous, kAuthor, kOtherAuthor, kEditor}) {
      for (const std::string slug : kSlugs) {
        SCOPED_TRACE(std::string("viewer \"") + kViewerNames[v] + "\", " + slug);
        const bool article = seesArticle(v, slug);
        // The feed and the sitemap are everyone's: published articles whose time has come.
        const bool syndicated = slug == "published";
        EXPECT_EQ(seen(v, slug),
                  (Seen{article, article, article, syndicated, syndicated, seesHistory(v, slug)}));
      }
    }
    // Answers that show private work are the viewer's alone; everyone's may be shared.
    EXPECT_EQ(testing_web::field(get(kAuthor, "/api/content"), "Cache-Control"), "private");
    EXPECT_EQ(testing_web::field(get(kAnonymous, "/api/content"), "Cache-Control"), "");

    // A reader of a published article reads only the revisions that were published.
    const std::string archived = get(kOtherAuthor, "/api/content/archived/revisions").body();
    EXPECT_EQ(archived, R"({"items":[],"limit":20,"offset":0})"
                        "\n");
    EXPECT_EQ(get(kOtherAuthor, "/api/content/archived/revisions/1").result_int(), 404u);
    EXPECT_EQ(get(kOtherAuthor, "/api/content/published/revisions/1").result_int(), 200u);

    // The scheduled time passes: the article is everyone's, with no write, and an anonymous
    // answer held from before is not served again.
    now = kAfter.unixSeconds();
    for (const Viewer v : {kAnonymous, kOtherAuthor}) {
      SCOPED_TRACE(kViewerNames[v]);
      EXPECT_EQ(seen(v, "scheduled"), (Seen{true, true, true, true, true, true}));
    }
  }
}

}  // namespace
}  // namespace vemra
