// The API over real HTTP against the executable: query reading, paging, single articles, sign-in
// and editing, and ownership across a restart from the content file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>

#include "support/http_client.hpp"
#include "support/layers.hpp"
#include "support/process.hpp"
#include "support/server_start.hpp"

namespace vemra::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Keyed by environment variable, so the map can be handed to a server as it is or copied and
// extended.
const std::map<std::string, std::string> kPasswords = {
    {"VEMRA_DEMO_PASSWORD_ZADU", "zadu-api-pass"}, {"VEMRA_DEMO_PASSWORD_TUX", "tux-api-pass"}};

// A running server on a free port; the environment is the test's.
struct Server {
  // A constructor cannot use ASSERT, so a failed start is recorded and construction goes on. The
  // loop then asks for /health up to 200 times, 20 ms apart, about 4 seconds of waiting, and ends
  // without an error of its own if no reply comes.
  explicit Server(std::map<std::string, std::string> env) {
    StartedServer started = startOnFreePorts(serverBinary(), std::move(env));
    EXPECT_TRUE(started.listening);
    // Ownership must move out of the local result, or the process object would be destroyed when
    // the constructor returns.
    process = std::move(started.process);
    port = started.ports.front();
    for (int i = 0; i < 200 && !request(port, "GET", "/health"); ++i) usleep(20'000);
  }
  // No reply becomes a default HttpReply, so a lost connection shows up as a failed comparison in
  // the calling test instead of an access to an empty optional. The send method does the same.
  HttpReply get(const std::string& target, const std::string& headers = "") const {
    return request(port, "GET", target, headers).value_or(HttpReply{});
  }
  HttpReply send(const std::string& method, const std::string& target, const std::string& headers,
                 const std::string& body) const {
    return request(port, method, target, headers, body).value_or(HttpReply{});
  }
  std::uint16_t port = 0;
  std::unique_ptr<ServerProcess> process;
};

// Returns an empty string when the body holds no token of 48 lower-case hex digits, which is how
// callers see a refused sign-in.
std::string tokenOf(const HttpReply& reply) {
  std::smatch m;
  static const std::regex token(R"re("token":"([0-9a-f]{48})")re");
  return std::regex_search(reply.body, m, token) ? m[1].str() : "";
}

// The name and password are pasted into the JSON unescaped, so they must not contain quotes or
// backslashes.
std::string signIn(const Server& s, const std::string& user, const std::string& password) {
  return tokenOf(s.send("POST", "/api/auth/sudo", "",
                        R"({"username":")" + user + R"(","password":")" + password + R"("})"));
}

// Counts the places where an object opens with "id" as its first key. It relies on listed articles
// being written that way and would also count a nested object that starts the same.
std::size_t countItems(const std::string& body) {
  std::size_t n = 0;
  for (std::size_t at = body.find("{\"id\":"); at != std::string::npos;
       at = body.find("{\"id\":", at + 1))
    ++n;
  return n;
}

// The tests of this suite share one server, started before the first and deleted after the last.
// What one test changes stays visible to the others, and the paging tests count on exactly 560
// listed articles, so a test that leaves another listed article behind can break them.
class Api : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new Server(kPasswords); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static Server* server;
};
Server* Api::server = nullptr;

// The echo and the number of items are checked apart because they differ: the reply repeats the
// number as read, while the page uses a bounded one. 500 is echoed but gives 100 items, and -3 is
// echoed but gives 20. "0x10" is read as 0 up to the x and also gives 20. Offset 555 leaves 560 -
// 555 = 5 items.
TEST_F(Api, LimitAndOffsetAreReadByTheIntegerScanAndEchoedAsAsked) {
  struct Case {
    std::string query;
    std::string echo;  // "limit":..,"offset":..
    std::size_t items;
  } cases[] = {
      {"", R"("limit":20,"offset":0)", 20},
      {"?limit=+5", R"("limit":5,"offset":0)", 5},
      {"?limit=%2B5", R"("limit":5,"offset":0)", 5},
      {"?limit=abc", R"("limit":20,"offset":0)", 20},
      {"?limit=", R"("limit":20,"offset":0)", 20},
      {"?limit=-", R"("limit":20,"offset":0)", 20},
      {"?limit=99999999999999999999", R"("limit":20,"offset":0)", 20},
      {"?limit=%0A5", R"("limit":20,"offset":0)", 20},
      {"?limit=15abc", R"("limit":15,"offset":0)", 15},
      {"?limit=7.9", R"("limit":7,"offset":0)", 7},
      {"?limit=0x10", R"("limit":0,"offset":0)", 20},
      {"?limit=500", R"("limit":500,"offset":0)", 100},
      {"?limit=-3&offset=-4", R"("limit":-3,"offset":-4)", 20},
      {"?limit=5;x&limit=6", R"("limit":6,"offset":0)", 6},
      {"?offset=555", R"("limit":20,"offset":555)", 5},
      {"?offset=560", R"("limit":20,"offset":560)", 0},
  };
  for (const auto& c : cases) {
    const HttpReply r = server->get("/api/content" + c.query);
    EXPECT_EQ(r.status, 200) << c.query;
    EXPECT_THAT(r.body, HasSubstr(c.echo)) << c.query;
    EXPECT_EQ(countItems(r.body), c.items) << c.query;
  }
  // A page past the end must hold an empty array, not null or a missing key.
  EXPECT_THAT(server->get("/api/content?offset=560").body, HasSubstr(R"({"items":[],)"));

  // With 10,000 further parameters the query is not applied at all: even limit=3, which comes
  // first, gives way to the default of 20.
  std::string many = "/api/content?limit=3";
  for (int i = 0; i < 10'000; ++i) many += "&x";
  const HttpReply defaults = server->get(many);
  EXPECT_THAT(defaults.body, HasSubstr(R"("limit":20,"offset":0)"));
  EXPECT_EQ(countItems(defaults.body), 20u);
}

// Six pages are read, at offsets 0 to 500: five of 100 articles and a last one of 60. A slug that
// appears twice makes insert report false, and a skipped article leaves the set short of 560.
TEST_F(Api, PagingWithOffsetReturnsEveryArticleOnce) {
  std::set<std::string> slugs;
  static const std::regex slug(R"re("slug":"([a-z0-9-]+)")re");
  for (int offset = 0; offset < 600; offset += 100) {
    // The body needs a name of its own because the regex iterators point into it; iterating over
    // the temporary reply would leave them dangling.
    const std::string body =
        server->get("/api/content?limit=100&offset=" + std::to_string(offset)).body;
    for (std::sregex_iterator it(body.begin(), body.end(), slug), end; it != end; ++it)
      EXPECT_TRUE(slugs.insert((*it)[1].str()).second) << (*it)[1].str();
  }
  EXPECT_EQ(slugs.size(), 560u);
}

TEST_F(Api, FailedSingleArticleReadsAre404ContentNotFound) {
  const std::string targets[] = {"/api/content/", "/api/content/no-such-article",
                                 "/api/content/" + std::string(201, 'a'),
                                 "/api/content/built-with-ai/x", "/api/content/categories/"};
  // Different failures must give the same status and body, so a client cannot tell a malformed
  // slug from an unknown one.
  for (const std::string& target : targets) {
    const HttpReply r = server->get(target);
    EXPECT_EQ(r.status, 404) << target;
    EXPECT_EQ(r.body, "{\"error\":\"content not found\"}\n") << target;
  }
  // Once decoded, the slug has a space before it, a tab after it and capital letters, and still
  // finds the article.
  const HttpReply found = server->get("/api/content/%20BUILT-WITH-AI%09");
  EXPECT_EQ(found.status, 200);
  EXPECT_THAT(found.body, HasSubstr(R"("slug":"built-with-ai")"));
  // Retiring needs an identity.
  EXPECT_EQ(server->send("DELETE", "/api/content/built-with-ai", "", "").status, 401);
}

// Both tokens are tried after the second sign-in, which shows that a new session does not end the
// earlier one. The user name is accepted with blanks and in capitals, whereas the password must
// match exactly: one leading space gives 401.
TEST_F(Api, ATokenIssuedOnOneConnectionIdentifiesOnAnother) {
  const std::string first = signIn(*server, " ZADU ", "zadu-api-pass");
  const std::string second = signIn(*server, "zadu", "zadu-api-pass");
  ASSERT_EQ(first.size(), 48u);
  ASSERT_EQ(second.size(), 48u);
  EXPECT_NE(first, second);
  for (const auto& token : {first, second}) {
    EXPECT_EQ(
        server->get("/api/auth/session", "Authorization: Bearer " + token + "\r\n").body,
        "{\"authenticated\":true,\"canEdit\":true,\"username\":\"zadu\",\"role\":\"author\"}\n");
  }
  EXPECT_EQ(signIn(*server, "gopher", ""), "");  // no password configured for gopher
  EXPECT_EQ(
      server->send("POST", "/api/auth/sudo", "", R"({"username":"tux","password":" tux-api-pass"})")
          .status,
      401);
}

TEST_F(Api, DeletingAndRestoringAreLoggedWithTheActorAndTheSlugButNoText) {
  const std::string auth =
      "Authorization: Bearer " + signIn(*server, "tux", "tux-api-pass") + "\r\n";
  // The slug "logged" used below is made from this title, so the two must change together.
  const HttpReply created =
      server->send("POST", "/api/content", auth, R"({"title":"Logged","body":"secret body text"})");
  ASSERT_EQ(created.status, 201) << created.body;
  ASSERT_EQ(server->send("DELETE", "/api/content/logged", auth, "").status, 204);
  // The log line reaches the test separately from the HTTP reply, so it is waited for. Both waits
  // come before the scan, which therefore covers the lines of both actions.
  ASSERT_TRUE(server->process->waitFor("VEMRA content deleted: logged by tux"));
  ASSERT_EQ(server->send("POST", "/api/content/logged/revisions", auth, "").status, 201);
  ASSERT_TRUE(server->process->waitFor("VEMRA content restored: logged by tux"));
  for (const std::string& line : server->process->seen()) {
    EXPECT_EQ(line.find("secret body text"), std::string::npos) << line;
  }
}

// The article positions of the seed: 69 is by zadu, 1 by tux.
const std::string kZadu = "/api/content/built-with-ai";
const std::string kTux = "/api/content/health-checks-and-readiness";
// The same body is sent to both articles, so a different answer comes from who owns the article
// and not from the edit.
const std::string kEdit = R"({"title":"Edited","body":"New body","status":"published"})";

// Three servers run in turn on the same content file: the first edits, the second must find the
// edit and the authors again, and the third reads a file without authors.
TEST(ApiOwnership, AuthorsKeepTheirArticlesAcrossARestartFromTheContentFile) {
  // The process id keeps parallel runs apart, and remove_all clears what an earlier run with the
  // same id may have left, so the first server starts without a content file.
  const fs::path dir = fs::temp_directory_path() / ("vemra-api-" + std::to_string(getpid()));
  fs::remove_all(dir);
  auto env = kPasswords;
  env["VEMRA_CONTENT_FILE"] = (dir / "content.json").string();
  {
    // The inner block destroys this server before the next one opens the same file.
    Server first(env);
    const std::string token = signIn(first, "zadu", "zadu-api-pass");
    const std::string auth = "Authorization: Bearer " + token + "\r\n";
    EXPECT_EQ(first.send("PUT", kZadu, auth, kEdit).status, 200);
    EXPECT_EQ(first.send("PUT", kTux, auth, kEdit).body,
              "{\"error\":\"you can only edit your own content\"}\n");
  }
  {
    Server restarted(env);
    EXPECT_THAT(restarted.get(kZadu).body, HasSubstr(R"("title":"Edited")"));
    // The opening quote after publishedAt is part of the match, so the date must be a string and
    // not null.
    EXPECT_THAT(restarted.get(kZadu).body, HasSubstr(R"("author":"zadu","publishedAt":")"));
    const std::string auth =
        "Authorization: Bearer " + signIn(restarted, "zadu", "zadu-api-pass") + "\r\n";
    EXPECT_EQ(restarted.send("PUT", kZadu, auth, kEdit).status, 200);
    // Refusing to edit another author's article answers 400, not 403.
    EXPECT_EQ(restarted.send("PUT", kTux, auth, kEdit).status, 400);
  }
  // A file written without authors: nobody identified may edit anything. Put in place of the
  // store's own, with the journal of the changes since its last rewrite gone.
  fs::remove(dir / "content.json.journal");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the server below reads the file.
  std::ofstream(dir / "content.json", std::ios::trunc)
      << R"({"content":[{"slug":"built-with-ai","title":"A","body":"B","status":"published"}]})";
  Server noAuthors(env);
  const std::string auth =
      "Authorization: Bearer " + signIn(noAuthors, "zadu", "zadu-api-pass") + "\r\n";
  // This is the article zadu could edit twice above; with no author on record the same request is
  // refused.
  EXPECT_EQ(noAuthors.send("PUT", kZadu, auth, kEdit).body,
            "{\"error\":\"you can only edit your own content\"}\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vemra::testing
