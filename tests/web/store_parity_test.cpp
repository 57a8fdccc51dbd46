// One table of endpoint cases, two stores: every case runs through the handler over the memory
// store and over the database store, built from the same content file, and each step must get
// the same status and the same bytes from both. The file holds what tends to drift: a slug held
// twice, a slug that fails the rule, badges to normalise, ties in store order, times with offsets,
// and an article whose slug a list's path owns, from before such slugs were refused.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "store/memory_store.hpp"
#include "store/postgres_store.hpp"
#include "support/both_stores.hpp"
#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"
#include "web/app.hpp"
#include "web/content_cache.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::Fields;

// An article's position gives the number that the history uses: contentId 1 is "go-intro" and 7 is
// "categories". The offsets matter for the order: 08:00 at +02:00 is 06:00 UTC, so "go-intro",
// "rust-intro" and "same-time" were all updated at the same moment and need a further rule to sort
// them. Of the two articles called "twice", tux's was updated later and comes first.
constexpr const char* kContentFile = R"({
  "categories": {"go": "Go", "rust": "Rust \u0026 Co"},
  "content": [
    {"slug": "go-intro", "title": "Go", "summary": "S", "body": "B", "status": "Published",
     "published": true, "category": "Go", "badges": ["CLI", " web ", "cli"], "author": "zadu",
     "publishedAt": "2023-05-01T08:00:00.25+02:00",
     "createdAt": "2023-04-30T08:00:00+02:00", "updatedAt": "2023-05-01T08:00:00+02:00"},
    {"slug": "rust-intro", "title": "Rust", "summary": "S", "body": "B", "status": "draft",
     "published": false, "category": "rust", "badges": [], "author": "tux",
     "createdAt": "2023-04-30T06:00:00Z", "updatedAt": "2023-05-01T06:00:00Z"},
    {"slug": "twice", "title": "Older twin", "summary": "S", "body": "B", "status": "draft",
     "published": false, "category": "go", "badges": ["web"], "author": "zadu",
     "createdAt": "2023-01-01T00:00:00Z", "updatedAt": "2023-01-02T00:00:00Z"},
    {"slug": "twice", "title": "Newer twin", "summary": "S", "body": "B", "status": "draft",
     "published": false, "category": "go", "badges": ["web"], "author": "tux",
     "createdAt": "2023-01-01T00:00:00Z", "updatedAt": "2023-03-02T00:00:00Z"},
    {"slug": "Not A Slug!", "title": "Odd", "summary": "S", "body": "B", "status": "published",
     "published": true, "category": "", "badges": ["legacy"],
     "createdAt": "2022-01-01T00:00:00Z", "updatedAt": "2022-01-01T00:00:00Z"},
    {"slug": "same-time", "title": "Tie", "summary": "S", "body": "B", "status": "draft",
     "published": false, "category": "go", "author": "zadu",
     "createdAt": "2023-04-30T06:00:00Z", "updatedAt": "2023-05-01T06:00:00Z"},
    {"slug": "categories", "title": "Old lists", "summary": "S", "body": "Sorting them out",
     "status": "draft", "published": false, "category": "go", "author": "zadu",
     "createdAt": "2022-06-01T00:00:00Z", "updatedAt": "2022-06-02T00:00:00Z"}
  ],
  "history": [
    {"contentId": 1, "operation": "updated", "createdAt": "2023-05-01T08:00:00+02:00",
     "snapshot": "{}"},
    {"contentId": 7, "operation": "updated", "createdAt": "2022-06-02T00:00:00Z",
     "snapshot": "{\"slug\":\"categories\",\"title\":\"Old lists\",\"status\":\"draft\"}"}
  ]
})";

// One request of a case. The steps of a case run in order against the same store, so a later step
// sees what the earlier ones changed.
struct Step {
  const char* method;
  std::string target;  // path and query, the path already decoded
  const char* user;    // empty: anonymous
  std::string body;
  // Demanded of the memory store directly. The database store is held to it through the comparison
  // with the memory store's reply.
  unsigned status;
  // Sent as If-Match; kLastTag: the tag of the reply to the step before.
  std::string ifMatch = {};
};

// A marker that replay swaps for a real tag and does not send. It has no quotes, which a valid tag
// must have, so the two cannot be confused. In ConditionalSaves the second step sends the tag of
// the GET before it and gets 200, while the third sends a tag that does not match and gets 412.
constexpr const char* kLastTag = "<last tag>";

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// GoogleTest finds this function through the type of its argument. Without it, a failure would
// show the parameter as raw bytes instead of the case's name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Carries values that are not in their plain form: spaces around the title, a status in capitals
// and a badge with a capital letter. Both stores must turn them into the same bytes. It names no
// slug, category or author.
constexpr const char* kEdit =
    R"({"title":" New title ","summary":"New","body":"Body","status":"PUBLISHED","badges":["Go","x"]})";

// Each case starts from newly filled stores, so cases do not depend on one another. In
// CreateMakesOrRefusesASlug a slug made from a title moves on when it is taken: "Go Intro" gives
// "go-intro-2" and then "go-intro-3". A slug the caller names is refused with 409 instead, be it
// taken ("twice") or owned by a list's path ("badges"). In RevisionsListTheWholeLife the article
// is created, edited and deleted, which makes three revisions, so number 2 exists and number 4 is
// 404.
const std::vector<Case> kCases = {
    {"ListsInStoreOrder", {{"GET", "/api/content", "", "", 200}}},
    {"Pages", {{"GET", "/api/content?limit=2&offset=1", "", "", 200}}},
    {"Filters",
     {{"GET", "/api/content?category=GO&status=draft", "", "", 200},
      {"GET", "/api/content?badges=WEB", "", "", 200},
      {"GET", "/api/content?status=published&badges=cli,web", "", "", 200}}},
    {"Tables",
     {{"GET", "/api/content/categories", "", "", 200},
      {"GET", "/api/content/badges", "", "", 200}}},
    {"Details",
     {{"GET", "/api/content/Go-Intro", "", "", 200},
      {"GET", "/api/content/twice", "tux", "", 200},
      {"GET", "/api/content/Not A Slug!", "", "", 404},
      {"GET", "/api/content/" + std::string(300, 'a'), "", "", 404},
      {"GET", "/api/content/missing", "", "", 404}}},
    {"EditReorders",
     {{"PUT", "/api/content/rust-intro", "tux", kEdit, 200},
      {"GET", "/api/content", "", "", 200},
      {"GET", "/api/content/rust-intro", "", "", 200},
      {"GET", "/api/content/badges", "", "", 200}}},
    {"EditKeepsAPublicationTime",
     {{"PUT", "/api/content/go-intro", "zadu",
       R"({"title":"T","body":"B","status":"published","publishedAt":"2023-05-01T08:00:00.25+02:00"})",
       200},
      {"GET", "/api/content/go-intro", "", "", 200}}},
    {"EditDropsEveryBadge",
     {{"PUT", "/api/content/go-intro", "zadu", R"({"title":"T","body":"B","badges":[]})", 200},
      {"GET", "/api/content/badges", "", "", 200},
      {"GET", "/api/content?badges=cli", "", "", 200}}},
    {"EditOfATwinTakesTheFirstInStoreOrder",
     {{"PUT", "/api/content/twice", "zadu", kEdit, 400},
      {"PUT", "/api/content/twice", "tux", kEdit, 200},
      {"GET", "/api/content?category=go", "", "", 200}}},
    {"EditsAreRefused",
     {{"PUT", "/api/content/go-intro", "tux", kEdit, 400},
      {"PUT", "/api/content/go-intro", "", kEdit, 401},
      {"PUT", "/api/content/go-intro", "zadu", R"({"title":"  ","body":"B"})", 400},
      {"PUT", "/api/content/go-intro", "zadu", R"({"title":"T","body":"B","badges":"x"})", 400},
      {"PUT", "/api/content/go-intro", "zadu",
       R"({"title":")" + std::string(1001, 't') + R"(","body":"B"})", 400},
      {"PUT", "/api/content/missing", "zadu", kEdit, 400},
      {"PUT", "/api/content/Not A Slug!", "zadu", kEdit, 400},
      {"GET", "/api/content", "", "", 200}}},
    {"EditsFollowEachOther",
     {{"PUT", "/api/content/same-time", "zadu", R"({"title":"One","body":"B"})", 200},
      {"PUT", "/api/content/same-time", "zadu",
       R"({"title":"Two","body":"B","status":"published"})", 200},
      {"GET", "/api/content?limit=3", "", "", 200}}},
    {"CreateMakesOrRefusesASlug",
     {{"POST", "/api/content", "zadu", R"({"title":"Brand New Post","body":"B","category":"Go"})",
       201},
      {"POST", "/api/content", "tux", R"({"title":"Go Intro","body":"B"})", 201},
      {"POST", "/api/content", "tux", R"({"slug":"twice","title":"T","body":"B"})", 409},
      {"POST", "/api/content", "tux", R"({"title":"Badges","body":"B"})", 201},
      {"POST", "/api/content", "tux", R"({"slug":"badges","title":"T","body":"B"})", 409},
      {"GET", "/api/content", "", "", 200},
      {"GET", "/api/content/go-intro-2", "tux", "", 200},
      {"GET", "/api/content/badges-2", "tux", "", 200},
      {"POST", "/api/content", "tux", R"({"title":"Go Intro","body":"B"})", 201},
      {"GET", "/api/content/go-intro-3", "tux", "", 200},
      {"POST", "/api/content", "tux",
       R"({"title":"\u041f\u0440\u0438\u0432\u0435\u0442","body":"B"})", 201},
      {"GET", "/api/content?limit=1", "", "", 200}}},
    {"AnOldArticleWithAListsSlugStaysReadable",
     {{"GET", "/api/content/categories", "", "", 200},
      {"GET", "/api/content?q=sorting", "", "", 200},
      {"GET", "/api/content/categories/revisions", "zadu", "", 200},
      {"GET", "/api/content/categories/revisions/1", "zadu", "", 200},
      {"PUT", "/api/content/categories", "zadu", kEdit, 405},
      {"POST", "/api/content", "zadu", R"({"title":"Categories","body":"B"})", 201}}},
    {"ConditionalSaves",
     {{"GET", "/api/content/go-intro", "", "", 200},
      {"PUT", "/api/content/go-intro", "zadu", kEdit, 200, kLastTag},
      {"PUT", "/api/content/go-intro", "zadu", kEdit, 412, R"("0123456789abcdef")"},
      {"GET", "/api/content/go-intro", "", "", 200}}},
    {"DeletesAndNeverReusesAnId",
     {{"DELETE", "/api/content/same-time", "tux", "", 403},
      {"DELETE", "/api/content/same-time", "zadu", "", 204},
      {"DELETE", "/api/content/same-time", "zadu", "", 404},
      {"POST", "/api/content", "zadu", R"({"title":"Same time","body":"B"})", 201},
      {"GET", "/api/content", "", "", 200}}},
    {"RevisionsListTheWholeLife",
     {{"GET", "/api/content/twice/revisions", "tux", "", 200},
      {"POST", "/api/content", "zadu", R"({"title":"Short lived","body":"B"})", 201},
      {"PUT", "/api/content/short-lived", "zadu", kEdit, 200},
      {"DELETE", "/api/content/short-lived", "zadu", "", 204},
      {"GET", "/api/content/short-lived/revisions?limit=2&offset=1", "zadu", "", 200},
      {"GET", "/api/content/short-lived/revisions/2", "zadu", "", 200},
      {"GET", "/api/content/short-lived/revisions/4", "zadu", "", 404},
      {"GET", "/api/content/missing/revisions", "", "", 404}}},
    {"RestoresARetiredArticle",
     {{"DELETE", "/api/content/go-intro", "zadu", "", 204},
      {"POST", "/api/content/go-intro/revisions", "", "", 401},
      {"POST", "/api/content/go-intro/revisions", "tux", "", 403},
      {"POST", "/api/content/go-intro/revisions", "zadu", "", 201},
      {"POST", "/api/content/go-intro/revisions", "zadu", "", 409},
      {"POST", "/api/content/rust-intro/revisions", "tux", "", 409},
      {"POST", "/api/content/missing/revisions", "zadu", "", 404},
      {"GET", "/api/content/go-intro", "", "", 200},
      {"GET", "/api/content/go-intro/revisions", "zadu", "", 200},
      {"GET", "/api/content", "", "", 200}}},
    {"PurgesAnArticleWithItsHistory",
     {{"PUT", "/api/content/go-intro", "zadu", kEdit, 200},
      {"DELETE", "/api/content/go-intro/revisions", "", "", 401},
      {"DELETE", "/api/content/go-intro/revisions", "zadu", "", 403},
      {"DELETE", "/api/content/missing/revisions", "gopher", "", 404},
      {"DELETE", "/api/content/go-intro/revisions", "gopher", "", 204},
      {"GET", "/api/content/go-intro", "", "", 404},
      {"GET", "/api/content/go-intro/revisions", "zadu", "", 404},
      {"GET", "/api/content/go-intro/revisions/1", "zadu", "", 404},
      {"POST", "/api/content/go-intro/revisions", "zadu", "", 404},
      {"DELETE", "/api/content/go-intro/revisions", "gopher", "", 404},
      {"GET", "/api/content", "", "", 200},
      {"POST", "/api/content", "zadu", R"({"title":"Go Intro","body":"B"})", 201},
      {"GET", "/api/content/go-intro/revisions", "zadu", "", 200}}},
    {"PurgesARetiredArticleAndOneFromTheFile",
     {{"DELETE", "/api/content/same-time", "zadu", "", 204},
      {"DELETE", "/api/content/same-time/revisions", "gopher", "", 204},
      {"GET", "/api/content/same-time/revisions", "zadu", "", 404},
      {"DELETE", "/api/content/categories/revisions", "gopher", "", 204},
      {"GET", "/api/content/categories/revisions", "zadu", "", 404},
      {"GET", "/api/content", "", "", 200}}},
    {"SearchFollowsEdits",
     {{"GET", "/api/content?q=twin", "", "", 200},
      {"GET", "/api/content?q=GO&status=draft", "", "", 200},
      {"PUT", "/api/content/rust-intro", "tux", kEdit, 200},
      {"GET", "/api/content?q=new", "", "", 200},
      {"GET", "/api/content?q=rust", "", "", 200}}},
};

// Times the stores stamp now, which differ between two runs: every one of this year, as written.
std::string maskNow(const std::string& body) {
  // The year is that of UTC. The content file's own times are from 2022 and 2023, so they stay
  // unmasked and are still compared between the stores.
  const auto today = std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  // Matches a quote followed directly by the year and a hyphen, up to the next quote, so the whole
  // value is replaced. In 2031, "2031-02-03T04:05:06Z" would become "<now>", while
  // "2023-05-01T06:00:00Z" would stay.
  const std::regex stamped("\"" + std::to_string(static_cast<int>(today.year())) + "-[^\"]*\"");
  return std::regex_replace(body, stamped, "\"<now>\"");
}

// Status and body are what the two stores are compared by; the headers, tags included, are left
// out.
struct Reply {
  unsigned status;
  std::string body;
  bool operator==(const Reply&) const = default;
};

// Lets a failed comparison print both replies as readable text.
std::ostream& operator<<(std::ostream& out, const Reply& r) {
  return out << r.status << " " << r.body;
}

// The replies of one store to every step of a case.
std::vector<Reply> replay(const std::shared_ptr<ContentStore>& store, const Case& c) {
  // The cache, the sign-ins and the application are made anew for each replay, so nothing
  // remembered from one store's run can answer for the other.
  auto answers = std::make_shared<const ContentCache>(*store);
  // Each password is the user's name followed by " pass". The loop below relies on this to sign in
  // from the name alone, so a new user in the table of cases needs an entry here in the same form.
  auto demo = std::make_shared<DemoAuth>(std::map<std::string, std::string>{
      {"zadu", "zadu pass"}, {"tux", "tux pass"}, {"gopher", "gopher pass"}});
  auto sso = std::make_shared<SSOTokenVerifier>("X-SSO-Token", "", "");
  // Only gopher is an editor. That is why a purge by zadu gets 403 even for zadu's own article,
  // while the same request by gopher gets 204.
  const auto root = std::make_unique<App>(AppParts{.store = store,
                                                   .answers = answers,
                                                   .sso = sso,
                                                   .demo = demo,
                                                   .identityRules = {.editors = {"gopher"}}},
                                          "https://app.example");
  std::vector<Reply> replies;
  std::string lastTag;
  for (const Step& step : c.steps) {
    Fields fields;
    if (!step.ifMatch.empty()) {
      // Not a fatal check, because GoogleTest allows those only in functions that return nothing.
      // It catches a case that asks for the last tag in its first step, or after a reply that had
      // none.
      EXPECT_FALSE(step.ifMatch == kLastTag && lastTag.empty()) << "no tag to send";
      fields.emplace_back("If-Match", step.ifMatch == kLastTag ? lastTag : step.ifMatch);
    }
    // An anonymous step sends no Authorization field at all, rather than an empty one.
    if (*step.user != '\0') {
      const std::string user = step.user;
      fields.emplace_back("Authorization",
                          "Bearer " + demo->login(user, user + " pass").value().token);
    }
    const std::string& target = step.target;
    // Splits at the first "?": "/api/content?limit=2&offset=1" gives the path "/api/content" and
    // the query "limit=2&offset=1". Without a "?" the position is npos, and the substr below then
    // takes the whole target as the path.
    const auto mark = target.find('?');
    const std::string query = mark == std::string::npos ? "" : target.substr(mark + 1);
    const auto w = testing_web::serve(
        *root, testing_web::request(step.method, target.substr(0, mark), query, fields, step.body));
    // Overwritten after each step. A missing field reads as empty, so a tag is good only for the
    // step that follows it directly and an older one cannot slip through.
    lastTag = std::string(w[boost::beast::http::field::etag]);
    replies.push_back({w.result_int(), maskNow(w.body())});
  }
  return replies;
}

// Runs one case on a database of its own, whose `url` comes from the base class, and in a folder
// of its own for the two content files.
class StoreParity : public vemra::testing::FreshDatabase,
                    public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    // A fatal failure inside the base only ends the base's function. This wrapper ends the set-up
    // here too, instead of going on without a database.
    ASSERT_NO_FATAL_FAILURE(FreshDatabase::SetUp());
    // The process id and the case's name keep the folders apart when cases run at the same time.
    folder = std::filesystem::temp_directory_path() /
             ("vemra-parity-" + std::to_string(getpid()) + "-" + GetParam().name);
    std::filesystem::create_directories(folder);
    // One copy for each store, so what happens to one file cannot reach the other. Each stream is
    // a temporary that is closed at the end of its statement, which puts the text on disk before a
    // store opens it.
    for (const char* name : {"memory.json", "postgres.json"}) {
      std::ofstream(folder / name) << kContentFile;
    }
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Takes the file over unchanged, line ends included, so it can be compared byte for byte.
  std::string read(const char* name) {
    std::ifstream in(folder / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path folder;
};

TEST_P(StoreParity, BothStoresAnswerAlike) {
  const Case& c = GetParam();
  vemra::testing::BothStores stores;
  ASSERT_NO_FATAL_FAILURE(vemra::testing::openBothStores(folder, url, stores));

  // The memory store's replies serve as the model for the other store. Each replay works on its
  // own store, so the first run leaves no changes behind for the second.
  const std::vector<Reply> expected = replay(stores.memory, c);
  const std::vector<Reply> got = replay(stores.postgres, c);
  // Fatal, because the loop below uses the positions of the steps to index the replies.
  ASSERT_EQ(got.size(), c.steps.size());
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE(std::string(c.steps[i].method) + " " + c.steps[i].target);
    // A wrong table entry or a fault common to both stores shows here, and a difference between
    // the stores shows in the next check. The body is added to the message because it holds the
    // error text behind an unexpected status.
    EXPECT_EQ(expected[i].status, c.steps[i].status) << expected[i].body;
    EXPECT_EQ(got[i], expected[i]);
  }
  // The database store reads the file only to fill the database; it never writes it.
  EXPECT_EQ(read("postgres.json"), kContentFile);
}

// The case's name ends the test's name, as in
// "EndpointCases/StoreParity.BothStoresAnswerAlike/Pages", so a filter can pick one case.
// GoogleTest requires such names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EndpointCases, StoreParity, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vemra
