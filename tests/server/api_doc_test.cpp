// The API reference cannot drift: every "exchange" block of docs/api.md is sent, in document
// order, to the executable started on its seed catalogue, and the reply must carry the status,
// header fields and body the block shows (docs/api.md explains the notation).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/http_client.hpp"
#include "support/layers.hpp"
#include "support/process.hpp"
#include "support/server_start.hpp"

namespace vemra::testing {
namespace {

// This value and the two passwords go both into the server's environment and into the requests, so
// the two sides agree by sharing the constants.
const std::string kSsoToken = "api-doc-sso-token";
const std::string kZaduPassword = "api-doc-zadu-pass";
const std::string kTuxPassword = "api-doc-tux-pass";

// The defaults double as parser state: an empty method means the request line is still to come,
// and status 0 means no status line has been read.
struct Exchange {
  int line = 0;  // where the block starts in docs/api.md
  std::string method;
  std::string target;
  std::string headers;  // "Name: value\r\n" each
  std::string body;
  int status = 0;
  std::vector<std::pair<std::string, std::string>> replyFields;
  std::vector<std::string> replyBody;  // empty: unchecked
};

// The path is built from __FILE__, so the source tree must be reachable from where the test runs.
// A file that cannot be opened yields an empty string, which the test's minimum count of exchanges
// turns into a failure.
std::string apiReference() {
  const auto path = std::filesystem::path(__FILE__).parent_path() / "../../docs/api.md";
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads line by line with two states, outside a block and inside one. Inside, the first line is
// the request line, ">> " gives the request body, "> " a request header, the first "< " the status
// and later ones reply fields. Whatever matches none of these, blank lines included, belongs to
// the reply body.
std::vector<Exchange> exchangesOf(const std::string& markdown) {
  std::vector<Exchange> all;
  std::istringstream in(markdown);
  std::string line;
  int number = 0;
  // Points into the vector, which may move its elements when it grows. That is sound because the
  // pointer is dropped at the closing fence, before the next emplace_back.
  Exchange* open = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (!open) {
      if (line == "```exchange") {
        open = &all.emplace_back();
        open->line = number;
      }
      continue;
    }
    if (line == "```") {
      open = nullptr;
    } else if (open->method.empty()) {
      const auto space = line.find(' ');
      open->method = line.substr(0, space);
      open->target = line.substr(space + 1);
    } else if (line.starts_with(">> ")) {
      // Assigns rather than appends, so a request body is a single line and is sent without a line
      // end.
      open->body = line.substr(3);
    } else if (line.starts_with("> ")) {
      open->headers += line.substr(2) + "\r\n";
    } else if (line.starts_with("< ") && open->status == 0) {
      // stoi stops at the first character that is not a digit, so "< 200 OK" gives 200; a first "<
      // " line without a number throws.
      open->status = std::stoi(line.substr(2));
    } else if (line.starts_with("< ")) {
      // The position counts the leading "< ", hence the minus 2. In "< ETag: x" the colon is at 6,
      // so the name is the 4 characters from 2 and the value starts at 8.
      const auto colon = line.find(": ");
      open->replyFields.emplace_back(line.substr(2, colon - 2), line.substr(colon + 2));
    } else {
      open->replyBody.push_back(line);
    }
  }
  return all;
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text cannot loop forever.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Whether the reply body is what the block's body lines say.
::testing::AssertionResult bodyMatches(const std::vector<std::string>& lines,
                                       const std::string& body) {
  if (lines.empty()) return ::testing::AssertionSuccess();
  if (lines == std::vector<std::string>{"(empty)"}) {
    if (body.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "body not empty: " << body.substr(0, 200);
  }
  // Each line gets its newline back, so without an ellipsis the reply must end in one too.
  std::string expected;
  for (const std::string& line : lines) expected += line + "\n";
  static const std::string ellipsis = "…\n";
  // The ellipsis may stand alone or end a line of text: a last line of {"items":[… requires the
  // reply to start with {"items":[ at that place and leaves the rest open.
  if (expected.ends_with(ellipsis)) {
    expected.resize(expected.size() - ellipsis.size());
    if (body.starts_with(expected)) return ::testing::AssertionSuccess();
  } else if (body == expected) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected " << expected << "\ngot " << body.substr(0, 600);
}

TEST(ApiReference, EveryExampleIsWhatTheServerAnswers) {
  const std::vector<Exchange> exchanges = exchangesOf(apiReference());
  // Without a minimum, a missing document or a changed fence would leave the loop below empty and
  // the test would pass.
  ASSERT_GE(exchanges.size(), 20u) << "docs/api.md not found or without examples";

  // The ports come back in the order of the variables named last: the API first, the metrics
  // second.
  const StartedServer started = startOnFreePorts(serverBinary(),
                                                 {{"TZ", "UTC"},
                                                  {"VEMRA_SSO_TOKEN", kSsoToken},
                                                  {"VEMRA_SSO_COOKIE", "vemra_sso"},
                                                  {"VEMRA_DEMO_PASSWORD_ZADU", kZaduPassword},
                                                  {"VEMRA_DEMO_PASSWORD_TUX", kTuxPassword},
                                                  {"VEMRA_EDITORS", "tux"}},
                                                 {"VEMRA_HTTP_ADDR", "VEMRA_METRICS_ADDR"});
  ASSERT_TRUE(started.listening) << "the server did not start";
  const std::uint16_t port = started.ports[0];
  const std::uint16_t metricsPort = started.ports[1];

  // Two sessions of zadu: "{zadu-token}" and "{second-token}"; one of the editor tux,
  // "{tux-token}".
  const auto signIn = [&](const std::string& user, const std::string& password) {
    // A lambda that returns a value cannot use ASSERT, so a failed sign-in is recorded here and
    // returns an empty string; the loop over the tokens then stops the test.
    const auto signedIn =
        request(port, "POST", "/api/auth/sudo", "",
                R"({"username":")" + user + R"(","password":")" + password + R"("})");
    std::smatch issued;
    EXPECT_TRUE(signedIn && std::regex_search(signedIn->body, issued,
                                              std::regex(R"re("token":"([0-9a-f]{48})")re")))
        << (signedIn ? signedIn->body : "no reply");
    return issued.empty() ? std::string() : issued[1].str();
  };
  const std::string tokens[3] = {signIn("zadu", kZaduPassword), signIn("zadu", kZaduPassword),
                                 signIn("tux", kTuxPassword)};
  for (const std::string& token : tokens) ASSERT_FALSE(token.empty());

  // The entity tag of the latest GET reply that carried one, for "{etag}".
  std::string readTag;
  // Order matters: an exchange may change what later ones read, and the tag remembered from one
  // block is sent by another.
  for (const Exchange& e : exchanges) {
    SCOPED_TRACE("docs/api.md:" + std::to_string(e.line) + " " + e.method + " " + e.target);
    ASSERT_NE(e.status, 0) << "no status line";
    ASSERT_FALSE(readTag.empty() && e.headers.find("{etag}") != std::string::npos)
        << "{etag} before any GET reply with an ETag";
    // Placeholders are filled in the request headers alone; target, body and the expected reply
    // are used as written.
    std::string headers = e.headers;
    for (const auto& [from, to] :
         {std::pair{"{zadu-token}", tokens[0]}, std::pair{"{second-token}", tokens[1]},
          std::pair{"{tux-token}", tokens[2]}, std::pair{"{sso-token}", kSsoToken},
          std::pair{"{etag}", readTag}}) {
      headers = replaced(headers, from, to);
    }
    const auto reply =
        request(e.target == "/metrics" ? metricsPort : port, e.method, e.target, headers, e.body);
    // A missing reply ends the test, since there is nothing to compare, while a wrong status,
    // field or body is recorded and the next block still runs.
    ASSERT_TRUE(reply) << "no reply";
    EXPECT_EQ(reply->status, e.status) << reply->body.substr(0, 300);
    for (const auto& [name, value] : e.replyFields) EXPECT_EQ(reply->header(name), value) << name;
    EXPECT_TRUE(bodyMatches(e.replyBody, reply->body));
    // A tag on a reply to another method is not kept. After a GET and a PUT, a further "{etag}"
    // still sends the GET's tag, which lets a block show a stale one.
    if (e.method == "GET" && !reply->header("ETag").empty()) readTag = reply->header("ETag");
  }
}

}  // namespace
}  // namespace vemra::testing
