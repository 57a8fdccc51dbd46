// Writes identified by the single-sign-on cookie must come from the site itself and say they are
// JSON, since a browser sends the cookie with any page's request and a plain HTML form posts a
// text/plain body that reads as JSON. Writes identified by a header, and anonymous ones, answer
// as they always did. Through the root handler over the real store, as the server serves them.

#include "web/cross_site.hpp"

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

using testing_web::Fields;
using testing_web::request;

// The verifier, the cookie and the header field all use this one value, so rows that differ only
// in how the token travels differ only in the rules applied to them.
constexpr const char* kSSOToken = "proxy-Secret-42";
constexpr const char* kHost = "backlog.test:8080";
// The tables use the second entry as their allowed origin, so the list has to be split at the
// comma and the space after it dropped.
constexpr const char* kAllowed = "https://editor.test, http://localhost:5173";

// What an HTML form on another site with enctype="text/plain" and the field name
// {"title":"…","body":"b","x":" and the value "} sends: valid JSON.
std::string formShapedBody(const std::string& slug) {
  // For the slug row-1 this gives {"title":"row-1","body":"b","x":"="}. The equals sign that a
  // form puts between name and value falls inside the string x, which is why the whole still
  // parses.
  return R"({"title":")" + slug + R"(","body":"b","x":"="})";
}

// Fixture holding a real store and root handler with each kind of credential. Members are
// initialised in the order they are declared, so demo, sso and store must stay above root, and
// demo above bearer. GoogleTest builds a new fixture for each test, so articles created or deleted
// in one do not show in another.
class CrossSiteWrites : public ::testing::Test {
 protected:
  std::shared_ptr<DemoAuth> demo =
      std::make_shared<DemoAuth>(std::map<std::string, std::string>{{"zadu", "zadu-Pass"}});
  std::shared_ptr<const ITokenVerifier> sso =
      std::make_shared<SSOTokenVerifier>("X-SSO-Token", kSSOToken, "vemra_sso");
  std::shared_ptr<MemoryStore> store =
      openMemoryStore({testing_web::publishedBy("notes", "sso-owner"),
                       testing_web::publishedBy("drafts", "sso-owner")},
                      "")
          .value();
  // No public address is given here, so the guard knows the site's own origin from the Host field
  // that send adds. kAllowed supplies the other accepted origins.
  std::unique_ptr<App> root = std::make_unique<App>(
      AppParts{
          .store = store, .answers = testing_web::cachedAnswers(store), .sso = sso, .demo = demo},
      kAllowed);

  // The token comes after an unrelated cookie, so the verifier has to find it by name within the
  // field rather than take the whole value.
  const Fields cookie = {{"Cookie", std::string("theme=dark; vemra_sso=") + kSSOToken}};
  const Fields bearer = {
      {"Authorization", "Bearer " + demo->login("zadu", "zadu-Pass").value().token}};
  const Fields ssoHeader = {{"X-SSO-Token", kSSOToken}};

  // Counts what the store holds, so that a refused creation can be shown to have stored nothing.
  // The creation test ends with 80 articles, 2 seeded and 78 created, which stays under the 100
  // asked for here; many more accepted rows would need a higher number.
  std::size_t articles() {
    return vemra::testing::listed(*store, 100, 0, "", "", {}).value().size();
  }

  // The request as the server sees it: first its header alone, asked whether its body will be
  // read, then whole. Expects `status`, with the body left unread for every refusal made on the
  // header (and for a deletion, which takes none).
  http::Response send(const char* method, const std::string& path, Fields fields,
                      const std::string& body, unsigned status, const std::string& label) {
    // The fields were taken by value, so adding the host leaves the fixture's shared credentials
    // as they were.
    fields.emplace_back("Host", kHost);
    // This request has no body, so the answer can rest only on the method, path and fields, as it
    // must when a server decides before reading further.
    const bool readsBody = root->readsBody(request(method, path, {}, fields));
    const http::Response w = testing_web::serve(*root, request(method, path, {}, fields, body));
    EXPECT_EQ(w.result_int(), status) << label << ": " << w.body();
    // These three refusals are settled from the header, so the body must stay unread. An accepted
    // POST or PUT reads it, while a DELETE answered with 204 does not.
    const bool refusedUnread = status == 401 || status == 403 || status == 415;
    EXPECT_EQ(readsBody, !refusedUnread && std::string_view(method) != "DELETE") << label;
    // The configured list comes back whole, both entries in one value, on refusals as well as on
    // successes.
    EXPECT_EQ(testing_web::field(w, "Access-Control-Allow-Origin"), kAllowed) << label;
    return w;
  }
};

// The exact body expected for each refusal, with its closing newline. Both callers ask only about
// 401, 403 and 415; a new refusal status in a table needs a case here, or it would be compared
// with an empty body.
std::string errorBody(unsigned status) {
  switch (status) {
    case 401:
      return "{\"error\":\"authentication required\"}\n";
    case 403:
      return "{\"error\":\"cross-site request\"}\n";
    case 415:
      return "{\"error\":\"unsupported media type\"}\n";
  }
  return {};
}

// Runs every combination of identity, origin, fetch site and content type, so that a rule meant
// for the cookie alone would be noticed if it reached the other identities.
TEST_F(CrossSiteWrites, CreationWithACookieMustBeJsonFromTheSiteItself) {
  struct Option {
    const char* label;
    const char* value;  // null: the field is not sent
    bool refused;       // what a cookie identity's creation is refused for
  };
  const Option origins[] = {{"same origin", "http://backlog.test:8080", false},
                            {"allowed origin", "http://localhost:5173", false},
                            {"other origin", "https://evil.example", true},
                            {"no origin", nullptr, false}};
  const Option fetchSites[] = {{"no fetch site", nullptr, false},
                               {"same-origin", "same-origin", false},
                               {"cross-site", "cross-site", true}};
  const Option types[] = {{"json", "application/json", false},
                          {"plain text", "text/plain", true},
                          {"no content type", nullptr, true}};
  const struct {
    const char* label;
    const Fields* credential;  // null: anonymous
  } identities[] = {
      {"anonymous", nullptr}, {"cookie", &cookie}, {"bearer", &bearer}, {"sso header", &ssoHeader}};

  int row = 0;
  std::size_t expected = articles();
  for (const auto& who : identities) {
    for (const Option& origin : origins) {
      for (const Option& fetchSite : fetchSites) {
        for (const Option& type : types) {
          Fields fields = who.credential ? *who.credential : Fields{};
          if (origin.value) fields.emplace_back("Origin", origin.value);
          if (fetchSite.value) fields.emplace_back("Sec-Fetch-Site", fetchSite.value);
          // The order of the conditions is the order of the checks: a cookie request from another
          // origin with a plain text body expects 403, not 415. The cookie identity is recognised
          // by the address of the fixture's member, so the identities table must point to it
          // rather than hold a copy.
          if (type.value) fields.emplace_back("Content-Type", type.value);
          // Only a cookie identity is held to the site's origin first, then to JSON.
          const unsigned status = !who.credential                       ? 401
                                  : who.credential != &cookie           ? 201
                                  : origin.refused || fetchSite.refused ? 403
                                  : type.refused                        ? 415
                                                                        : 201;
          const std::string label = std::string(who.label) + ", " + origin.label + ", " +
                                    fetchSite.label + ", " + type.label;
          // Each row gets its own title, and with it its own slug, so an accepted creation cannot
          // conflict with an earlier one and its Location can be predicted.
          const std::string slug = "row-" + std::to_string(++row);
          const http::Response w =
              send("POST", "/api/content", fields, formShapedBody(slug), status, label);
          if (status == 201) {
            ++expected;
            EXPECT_EQ(testing_web::field(w, "Location"), "/api/content/" + slug) << label;
          } else {
            EXPECT_EQ(w.body(), errorBody(status)) << label;
          }
          // Compared after refusals too: the count may grow only on a 201.
          EXPECT_EQ(articles(), expected) << label;
        }
      }
    }
  }
  // 4 identities, 4 origins, 3 fetch sites and 3 content types make 144 rows; the total guards
  // against a table losing an entry unnoticed.
  EXPECT_EQ(row, 144);
}

// The rows share one store and run in order. The refusals come first, while the titles are still
// the seeded ones, and the deletion of drafts comes last because each row first reads its article.
TEST_F(CrossSiteWrites, SavesAndDeletionsWithACookieAreHeldToTheSameRules) {
  // Appends to a copy, so calls can be nested without changing the lists they start from. It does
  // not replace a field that is already there.
  const auto with = [](Fields fields, const Fields& more) {
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
  };
  const Fields json = {{"Content-Type", "application/json; charset=utf-8"}};
  const Fields evil = {{"Origin", "https://evil.example"}};
  const Fields site = {{"Origin", "http://backlog.test:8080"}, {"Sec-Fetch-Site", "same-origin"}};
  const Fields crossSite = {{"Sec-Fetch-Site", "cross-site"}};
  const std::string save = R"({"title":"Saved","body":"b"})";
  // Two rows are easy to misread. A deletion needs a JSON content type even though its body is not
  // read, so leaving it out gives 415. A request with both the cookie and the header credential
  // counts as identified by the header, so it succeeds from another origin and without a content
  // type.
  const struct {
    const char* label;
    const char* method;
    const char* slug;
    Fields fields;
    unsigned status;
  } cases[] = {
      {"save from another origin", "PUT", "notes", with(with(cookie, json), evil), 403},
      {"save sent cross-site", "PUT", "notes", with(with(cookie, json), crossSite), 403},
      {"save as plain text", "PUT", "notes",
       with(with(cookie, site), {{"Content-Type", "text/plain"}}), 415},
      {"delete without a content type", "DELETE", "notes", with(cookie, site), 415},
      {"delete from another origin", "DELETE", "notes", with(with(cookie, json), evil), 403},
      {"cookie beside the header credential", "PUT", "notes", with(with(cookie, ssoHeader), evil),
       200},
      {"save from the site", "PUT", "notes", with(with(cookie, json), site), 200},
      {"save without an origin", "PUT", "drafts", with(cookie, json), 200},
      {"delete from the site", "DELETE", "drafts", with(with(cookie, json), site), 204},
  };
  for (const auto& c : cases) {
    const std::string path = std::string("/api/content/") + c.slug;
    // Every row sends a body titled "Saved", so a refused save that still went through would
    // change this title, and a refused deletion that went through would leave no article to read
    // afterwards.
    const std::string before = findArticle(*store->snapshot(), c.slug).value().title;
    const http::Response w = send(c.method, path, c.fields, save, c.status, c.label);
    if (c.status >= 400) {
      EXPECT_EQ(w.body(), errorBody(c.status)) << c.label;
      EXPECT_EQ(findArticle(*store->snapshot(), c.slug).value().title, before) << c.label;
    }
  }
  EXPECT_EQ(findArticle(*store->snapshot(), "notes").value().title, "Saved");
  EXPECT_FALSE(findArticle(*store->snapshot(), "drafts").has_value());
}

// The guard on its own: which origins are the site's, and which content types are JSON.
TEST(CrossSiteGuard, TrustsTheSitesOwnAndTheAllowedOriginsOnly) {
  const struct {
    const char* label;
    const char* allowed;
    const char* publicUrl;
    Fields fields;
    unsigned status;  // 0: goes ahead
  } cases[] = {
      // clang-format off
      {"host under http", "", "", {{"Host", "b.test"}, {"Origin", "http://b.test"}}, 0},
      {"host under https", "", "", {{"Host", "b.test"}, {"Origin", "https://b.test"}}, 0},
      {"host in another case", "", "", {{"Host", "B.Test"}, {"Origin", "http://b.test"}}, 0},
      {"host with the default port", "", "", {{"Host", "b.test:443"}, {"Origin", "https://b.test"}}, 0},
      {"host on another port", "", "", {{"Host", "b.test:8080"}, {"Origin", "http://b.test"}}, 403},
      {"origin under the host's name", "", "", {{"Host", "b.test"}, {"Origin", "http://b.test.evil"}}, 403},
      {"no host", "", "", {{"Origin", "http://b.test"}}, 403},
      {"public address", "", "https://Backlog.example.org:443/blog/",
       {{"Host", "127.0.0.1:8080"}, {"Origin", "https://backlog.example.org"}}, 0},
      {"public address under http", "", "https://backlog.example.org",
       {{"Host", "127.0.0.1:8080"}, {"Origin", "http://backlog.example.org"}}, 403},
      {"allowed entry, trimmed", " https://a.test ,https://c.test ", "", {{"Origin", "https://c.test"}}, 0},
      {"allowed entry is whole", "https://a.test", "", {{"Origin", "https://a.test.evil"}}, 403},
      {"wildcard allows no origin", "*", "", {{"Origin", "https://evil.example"}}, 403},
      {"opaque origin", "", "", {{"Host", "b.test"}, {"Origin", "null"}}, 403},
      {"empty origin", "", "", {{"Host", "b.test"}, {"Origin", ""}}, 403},
      {"no origin", "", "", {{"Host", "b.test"}}, 0},
      {"same-site fetch", "", "", {{"Sec-Fetch-Site", "same-site"}}, 0},
      {"user-started fetch", "", "", {{"Sec-Fetch-Site", "none"}}, 0},
      {"cross-site fetch from an allowed origin", "https://a.test", "",
       {{"Origin", "https://a.test"}, {"Sec-Fetch-Site", "cross-site"}}, 403},
      {"cross-site fetch in capitals", "", "", {{"Sec-Fetch-Site", "Cross-Site"}}, 403},
      // clang-format on
  };
  for (const auto& c : cases) {
    const CrossSiteGuard guard(c.allowed, c.publicUrl);
    Fields fields = c.fields;
    // With the JSON rule met in every row, a refusal can come only from the origin or the fetch
    // site.
    fields.emplace_back("Content-Type", "application/json");
    const auto refusal = guard.refusal(request("POST", "/api/content", {}, fields));
    EXPECT_EQ(refusal ? refusal->status : 0u, c.status) << c.label;
  }
}

TEST(CrossSiteGuard, WantsJsonAfterTheOriginAndBeforeTheBody) {
  // The requests in the loop carry neither Origin nor Sec-Fetch-Site, so they pass the origin
  // check and the content type alone decides.
  const CrossSiteGuard guard("", "");
  // Only the part before the first semicolon counts, trimmed and in any letter case, and it must
  // match whole: "text/plain; application/json" fails on its first part and "application/jsonx" on
  // its extra letter.
  const struct {
    const char* contentType;
    bool json;
  } cases[] = {
      {"application/json", true},
      {"Application/JSON", true},
      {"application/json; charset=utf-8", true},
      {"application/json;charset=UTF-8", true},
      {" application/json ", true},
      {"text/plain", false},
      {"text/plain; application/json", false},
      {"application/x-www-form-urlencoded", false},
      {"multipart/form-data; boundary=x", false},
      {"application/json-patch+json", false},
      {"application/jsonx", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto refusal =
        guard.refusal(request("PUT", "/api/content/x", {}, {{"Content-Type", c.contentType}}));
    EXPECT_EQ(refusal ? refusal->status : 0u, c.json ? 0u : 415u) << c.contentType;
  }
  // From another origin the request is cross-site whatever it says it is.
  const auto foreign =
      guard.refusal(request("PUT", "/api/content/x", {}, {{"Origin", "https://evil.example"}}));
  // The request also lacks a content type, which alone would give 415, so the 403 below shows that
  // the origin is judged first. The assertion stops the test before an empty refusal is
  // dereferenced.
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403u);
  EXPECT_EQ(foreign->message, "cross-site request");
  EXPECT_TRUE(mayChangeState("POST") && mayChangeState("PUT") && mayChangeState("DELETE"));
  EXPECT_FALSE(mayChangeState("GET") || mayChangeState("HEAD") || mayChangeState("OPTIONS"));
}

}  // namespace
}  // namespace vemra
