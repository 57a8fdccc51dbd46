// Security properties of the executable, checked from outside: forged, partial or foreign
// credentials never yield an identity; no demo password and no single-sign-on token ever reaches
// the log or a reply; every reply of the handler carries exactly the four cross-origin headers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "reliability/server_harness.hpp"
#include "support/layers.hpp"

namespace vemra::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Letters of both cases matter here: the swapped-case forgery must differ from the token, and the
// leak search must fold case to find an altered copy.
const std::string kSsoToken = "Sso-Secret-Token-9F2c";
// The one allowed origin. Replies are expected to name it whatever Origin the request sends, even
// a foreign one or none.
const std::string kOrigin = "https://editor.example";
const std::map<std::string, std::string> kPasswords = {
    {"zadu", "Zadu-Secret-Pw-41"}, {"tux", "Tux-Secret-Pw-52"}, {"gopher", "Gopher-Secret-Pw-63"}};
// Articles by zadu and by tux in the seed.
const std::string kZadu = "/api/content/built-with-ai";
const std::string kTux = "/api/content/health-checks-and-readiness";
const std::string kEdit = R"({"title":"Edited","body":"Edited body"})";
// Compared with the whole body, final newline included, so an extra field or a leftover username
// fails the check.
const std::string kAnonymous = "{\"authenticated\":false,\"canEdit\":false,\"username\":\"\"}\n";

// Every server in these tests starts from this same configuration, so two of them differ only in
// what each process makes for itself, such as its demo tokens.
std::map<std::string, std::string> environment() {
  return {{"VEMRA_SSO_TOKEN", kSsoToken},
          {"VEMRA_ALLOWED_ORIGINS", kOrigin},
          {"VEMRA_DEMO_PASSWORD_ZADU", kPasswords.at("zadu")},
          {"VEMRA_DEMO_PASSWORD_TUX", kPasswords.at("tux")},
          {"VEMRA_DEMO_PASSWORD_GOPHER", kPasswords.at("gopher")}};
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char holding a non-ASCII byte of a reply can be.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Nothing is escaped, so a quote or backslash in either argument would break the JSON.
// signInBody("zadu", "wrong") gives {"username":"zadu","password":"wrong"}.
std::string signInBody(const std::string& user, const std::string& password) {
  return R"({"username":")" + user + R"(","password":")" + password + "\"}";
}

TEST(Security, ForgedPartialOrForeignCredentialsNeverIdentify) {
  RunningServer other(environment());
  RunningServer server(environment());
  ASSERT_TRUE(other.ready() && server.ready());
  // Issued by a process with the same passwords and single-sign-on token, so if `server` accepted
  // it, the cause could not be a difference in configuration.
  const std::string foreign = other.signIn("zadu", kPasswords.at("zadu"));
  const std::string token = server.signIn("zadu", kPasswords.at("zadu"));
  // The slices below rely on this length: "half a demo token" is the first 24 of 48 characters.
  ASSERT_EQ(foreign.size(), 48u);
  ASSERT_EQ(token.size(), 48u);

  // The genuine credentials work, so that the refusals below mean something.
  EXPECT_THAT(other.get("/api/auth/session", bearer(foreign)).body,
              HasSubstr("\"username\":\"zadu\""));
  EXPECT_THAT(server.get("/api/auth/session", bearer(token)).body,
              HasSubstr("\"username\":\"zadu\""));
  EXPECT_THAT(server.get("/api/auth/session", "X-SSO-Token: " + kSsoToken + "\r\n").body,
              HasSubstr("\"username\":\"sso-owner\""));

  // Swaps the case of each letter and leaves digits and hyphens alone, giving
  // "sSO-sECRET-tOKEN-9f2C". It matches the real token only in a comparison that ignores case.
  std::string otherCase = kSsoToken;
  for (char& c : otherCase) {
    c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
  }
  // Each entry changes one thing about a genuine credential or puts it in the wrong place. The
  // strings go into the request as they are, so each must be a complete field line ending in \r\n.
  const std::pair<const char*, std::string> forged[] = {
      {"wrong single-sign-on token", "X-SSO-Token: not-the-token\r\n"},
      {"prefix of the token", "X-SSO-Token: " + kSsoToken.substr(0, kSsoToken.size() - 1) + "\r\n"},
      {"token and one more character", "X-SSO-Token: " + kSsoToken + "x\r\n"},
      {"token in other letter case", "X-SSO-Token: " + otherCase + "\r\n"},
      {"token in another header", "X-SSO: " + kSsoToken + "\r\n"},
      {"token as a bearer", bearer(kSsoToken)},
      {"token in a cookie nobody reads", "Cookie: X-SSO-Token=" + kSsoToken + "\r\n"},
      {"demo token of another process", bearer(foreign)},
      {"lower-case bearer prefix", "Authorization: bearer " + token + "\r\n"},
      {"demo token in upper case", bearer(upper(token))},
      {"half a demo token", bearer(token.substr(0, 24))},
      {"demo token with one more character", bearer(token + "0")},
      {"bearer prefix alone", "Authorization: Bearer \r\n"},
  };
  // Every forgery is tried on three paths that treat a missing identity differently: the session
  // query reports an anonymous visitor, while the protected route and the edit answer 401.
  for (const auto& [name, headers] : forged) {
    SCOPED_TRACE(name);
    EXPECT_EQ(server.get("/api/auth/session", headers).body, kAnonymous);
    EXPECT_EQ(server.get("/api/protected", headers).status, 401);
    const HttpReply edit = server.send("PUT", kZadu, headers, kEdit);
    EXPECT_EQ(edit.status, 401);
    EXPECT_EQ(edit.body, "{\"error\":\"authentication required\"}\n");
  }
  // Reads the article back after all the refused edits, because a 401 alone would not show that
  // the write was held back.
  EXPECT_THAT(server.get(kZadu).body, Not(HasSubstr("\"title\":\"Edited\"")));
}

TEST(Security, NoSecretReachesTheLogOrAReply) {
  RunningServer server(environment());
  ASSERT_TRUE(server.ready());
  std::string replies;  // every byte of every reply: status lines, header fields and bodies
  // Sends through the server and keeps the reply for the search at the end. A request made with
  // server.send directly would escape that search.
  auto send = [&](const std::string& method, const std::string& target, const std::string& headers,
                  const std::string& body) {
    const HttpReply r = server.send(method, target, headers, body);
    replies += r.head + "\r\n\r\n" + r.body;
    return r;
  };

  std::map<std::string, std::string> tokens;
  for (const auto& [user, password] : kPasswords) {
    // The user name goes out with a leading space and in capitals, " ZADU" for zadu, and must
    // still sign in. The same changes to a password are not forgiven, as the near misses show.
    const HttpReply signedIn =
        send("POST", "/api/auth/sudo", "", signInBody(" " + upper(user), password));
    ASSERT_EQ(signedIn.status, 200) << user;
    // The token is cut out by position, 48 characters from offset 10. If the JSON before it
    // changed length, the slice would be wrong and the edit that expects 200 further down would
    // fail.
    tokens[user] = signedIn.body.substr(10, 48);
    // Near misses of every password, and the password of one account tried on another: refused,
    // or once an account has failed five times, asked to wait.
    const auto refused = ::testing::AnyOf(401, 429);
    for (const std::string& wrong :
         {password + " ", " " + password, lower(password), password.substr(0, password.size() - 1),
          password + password}) {
      EXPECT_THAT(send("POST", "/api/auth/sudo", "", signInBody(user, wrong)).status, refused);
    }
    // An unknown name gets a plain 401 each time: one attempt per account makes three in all,
    // below the five failures that bring a wait.
    EXPECT_EQ(send("POST", "/api/auth/sudo", "", signInBody("mallory", password)).status, 401);
    // The map runs in the order gopher, tux, zadu, so zadu collects two failures here before its
    // own sign-in, which must still answer 200. Further accounts sorted before zadu would add to
    // that count and could reach the limit of five.
    EXPECT_THAT(
        send("POST", "/api/auth/sudo", "", signInBody(user == "zadu" ? "tux" : "zadu", password))
            .status,
        refused);
    // The body stops before the closing quote and brace. It must be refused as malformed even
    // after the failures above, and an error message quoting its input would expose the password.
    EXPECT_EQ(send("POST", "/api/auth/sudo", "",
                   "{\"username\":\"" + user + "\",\"password\":\"" + password)
                  .status,
              400);
  }
  const std::string sso = "X-SSO-Token: " + kSsoToken + "\r\n";
  // Accepted, altered, misplaced and absent credentials all take the same five requests. Their
  // statuses are not checked because only the collected bytes matter here.
  for (const std::string& headers :
       {bearer(tokens["zadu"]), sso, "X-SSO-Token: x" + kSsoToken + "\r\n",
        "Cookie: X-SSO-Token=" + kSsoToken + "\r\n", std::string()}) {
    send("GET", "/api/auth/session", headers, "");
    send("GET", "/api/protected", headers, "");
    send("PUT", kZadu, headers, kEdit);
    send("PUT", kTux, headers, kEdit);
    send("PUT", kZadu, headers, "{\"title\":");
  }
  // Shows that the sliced token is really accepted, so the loop above did reach the signed-in
  // paths. It was issued before the failed sign-ins for zadu, which must not have ended its
  // session.
  EXPECT_EQ(send("PUT", kZadu, bearer(tokens["zadu"]), kEdit).status, 200);
  send("GET", "/api/auth/users", "", "");
  send("GET", "/api/content?limit=100", sso, "");
  send("GET", "/", sso, "");

  // Requests the server refuses by itself, with secrets in their target and fields.
  for (const std::string& bytes :
       {"GET /?password=" + kPasswords.at("zadu") + " HTTP/1.1\r\nHost: x\r\nX-SSO-Token " +
            kSsoToken + "\r\n\r\n",
        rawRequest("GET", "/health", sso + "X-Filler: " + std::string(70 << 10, 'a') + "\r\n")}) {
    // Uses a bare connection because the first request has a field line without a colon and the
    // second a filler of 70 << 10 = 71,680 bytes. These replies bypass `send`, so they are added
    // to `replies` by hand.
    Connection c(server.port());
    ASSERT_TRUE(c.send(bytes));
    const auto reply = c.read(5'000);
    ASSERT_TRUE(reply);
    EXPECT_GE(reply->status, 400);
    replies += reply->head + reply->body;
  }

  const std::string log = server.killAndReadLog();
  // An empty log would pass every "does not contain" check below, so the start-up line must be
  // there first.
  ASSERT_THAT(log, HasSubstr("VEMRA listening on"));
  for (const std::string& secret :
       {kSsoToken, kPasswords.at("zadu"), kPasswords.at("tux"), kPasswords.at("gopher")}) {
    // Both sides are lower-cased, so a secret written out in another case is found too. The search
    // is for the whole secret, so a password logged without its last character would not match.
    EXPECT_THAT(lower(log), Not(HasSubstr(lower(secret)))) << secret;
    EXPECT_THAT(lower(replies), Not(HasSubstr(lower(secret)))) << secret;
  }
}

TEST(Security, EveryHandlerReplyCarriesExactlyTheFourCrossOriginHeaders) {
  RunningServer server(environment());
  ASSERT_TRUE(server.ready());
  const std::string token = bearer(server.signIn("zadu", kPasswords.at("zadu")));
  // Kept in a named string because the match results below point into it. The script's path is
  // taken from the served page, so the test does not depend on a fixed file name.
  const std::string index = server.get("/").body;
  std::smatch script;
  ASSERT_TRUE(std::regex_search(index, script, std::regex(R"re(src="(/assets/[^"]+\.js)")re")));
  const std::string asset = script[1].str();
  const std::string evil = "Origin: https://evil.example\r\n";

  // The rows run in order against one server and share its state: the plain read of kZadu must
  // come before the edit that succeeds. `headers` holds complete lines ending in \r\n.
  struct Case {
    std::string method, target, headers, body;
    int status;
  } cases[] = {
      {"GET", "/health", evil, "", 200},
      {"POST", "/health", "", "", 200},
      {"DELETE", "/health", "", "", 200},
      {"OPTIONS", "/health", evil, "", 204},
      {"OPTIONS", kZadu, "Access-Control-Request-Method: PUT\r\n", "", 204},
      {"OPTIONS", "/nowhere/at/all", "", "", 204},
      {"GET", "/api/auth/session", token, "", 200},
      {"POST", "/api/auth/sudo", evil, signInBody("zadu", kPasswords.at("zadu")), 200},
      {"POST", "/api/auth/sudo", "", signInBody("zadu", "wrong"), 401},
      {"POST", "/api/auth/sudo", "", "not json", 400},
      {"GET", "/api/auth/sudo", "", "", 404},
      {"GET", "/api/auth/users", "", "", 200},
      {"PUT", "/api/auth/users", "", "", 404},
      {"GET", "/api/protected", "", "", 401},
      {"GET", "/api/test/protected", token, "", 200},
      {"GET", "/api/content?limit=2", evil, "", 200},
      {"POST", "/api/content", "", "", 401},
      {"GET", "/api/content/categories", "", "", 200},
      {"GET", "/api/content/badges", "", "", 200},
      {"PUT", "/api/content/badges", token, kEdit, 405},
      {"GET", kZadu, "", "", 200},
      {"HEAD", kZadu, "", "", 405},
      {"GET", "/api/content/no-such-article", "", "", 404},
      {"PUT", kZadu, "", kEdit, 401},
      {"PUT", kZadu, token, "{", 400},
      {"PUT", kTux, token, kEdit, 400},
      {"PUT", kZadu, token, kEdit, 200},
      {"DELETE", kTux, token, "", 403},
      {"GET", "//api/content?limit=1", "", "", 301},
      {"GET", "/api/./health", "", "", 301},
      {"GET", "/index.html", "", "", 301},
      {"GET", "/", "", "", 200},
      // An article page; built-with-ai is a draft after the edit above.
      {"GET", "/content/interfaces-small-enough-to-implement", "", "", 200},
      {"GET", asset, "", "", 200},
      {"GET", asset, "Range: bytes=0-9\r\n", "", 206},
      {"GET", asset, "Range: bytes=999999999-\r\n", "", 416},
      {"GET", asset, "If-None-Match: *\r\n", "", 304},
      {"GET", asset, "If-Match: \"x\"\r\n", "", 412},
      {"POST", asset, "", "", 200},
      {"GET", "/assets", "", "", 301},
  };
  const std::pair<const char*, std::string> expected[] = {
      {"Access-Control-Allow-Origin", kOrigin},
      {"Vary", "Origin"},
      {"Access-Control-Allow-Headers", "Content-Type, Authorization, If-Match, X-SSO-Token"},
      {"Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS"},
      {"Access-Control-Expose-Headers", "ETag, Location"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target + " " + c.headers);
    Connection client(server.port());
    ASSERT_TRUE(client.connected());
    std::string bytes = c.method + " " + c.target + " HTTP/1.1\r\nHost: localhost\r\n" + c.headers;
    // Bodiless requests carry no length at all, including the POST ones. For kEdit the line reads
    // "Content-Length: 39".
    if (!c.body.empty()) bytes += "Content-Length: " + std::to_string(c.body.size()) + "\r\n";
    ASSERT_TRUE(client.send(bytes + "\r\n" + c.body));
    // A reply to HEAD may state a length but has no body, so the reader must be told not to wait
    // for one.
    const auto reply = client.read(5'000, c.method == "HEAD");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    std::size_t crossOrigin = 0;
    for (const auto& [name, value] : expected) {
      // Exactly one, since a repeated field could go unnoticed when only its value is compared.
      EXPECT_EQ(fieldCount(*reply, name), 1u) << name;
      // A compressible asset, page or article (1 KB or more) also varies on Accept-Encoding, in
      // the same field.
      const bool listOrArticle = c.target.starts_with("/api/content") &&
                                 !c.target.ends_with("/badges") &&
                                 !c.target.ends_with("/categories");
      // The asset varies at any status, even 304 or 416, but a list or article only when it
      // answers 200 with at least 1024 bytes. A 404 for an article therefore keeps plain "Origin".
      const bool compressible = c.target == asset || (listOrArticle && reply->status == 200 &&
                                                      reply->body.size() >= 1024);
      // The string_view makes this compare text; `name` is a char pointer, and a bare == would
      // compare addresses.
      const bool varies = compressible && std::string_view(name) == "Vary";
      EXPECT_EQ(reply->header(name), varies ? value + ", Accept-Encoding" : value) << name;
      crossOrigin += fieldCount(*reply, name) > 0 && std::string_view(name).starts_with("Access");
    }
    // No credentials, max-age or any other cross-origin field.
    const std::string head = lower(reply->head);
    // Counts field lines, not mentions: the leading \r\n ties each match to the start of a line,
    // and the first field qualifies because the status line precedes it.
    std::size_t allAccessControl = 0;
    for (std::size_t at = head.find("\r\naccess-control-"); at != std::string::npos;
         at = head.find("\r\naccess-control-", at + 1)) {
      ++allAccessControl;
    }
    // `crossOrigin` gains at most one per expected name and so reaches 4. A fifth kind of field,
    // or a second copy of one, makes the other count 5 and fails here.
    EXPECT_EQ(allAccessControl, crossOrigin) << reply->head;
  }
}

}  // namespace
}  // namespace vemra::testing
