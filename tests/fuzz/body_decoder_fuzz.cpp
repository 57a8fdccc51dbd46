// Request bodies as the endpoints decode them, and the encoder they meet on the way back. Any
// bytes written as a JSON string read back as those bytes with invalid UTF-8 replaced, escaped by
// the writing rules. An article that decodes can be encoded, and its encoding decodes to the same
// article. A demo sign-in answers 400 "invalid JSON" exactly when
// the body is not a JSON null or an object whose "username" and "password" members (matched
// ignoring letter case) are texts or null, 200 exactly when the last of those name a demo
// account and give its password, and 401 otherwise.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "content/content_json.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/fuzz_server.hpp"
#include "json/json_reader.hpp"
#include "json/json_writer.hpp"
#include "support/layers.hpp"

namespace vemra::fuzzing {
namespace {

// Valid UTF-8 with no control character, "<", ">", "&", U+2028 or U+2029 left unescaped.
bool escapedByTheRules(std::string_view json) {
  for (const char c : json) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '&') return false;
  }
  return text::isValidUtf8(json) && json.find("\u2028") == std::string_view::npos &&
         json.find("\u2029") == std::string_view::npos;
}

void checkString(std::string_view bytes) {
  std::string out;
  json::appendString(out, bytes);
  require(escapedByTheRules(out), "a written string is escaped by the rules");
  const auto back = json::parseDocument(out);
  require(back && back->kind == json::Kind::String && back->text == text::toValidUtf8(bytes),
          "a written string reads back");
}

std::string encode(const Content& c) {
  std::string out;
  json::Writer w(out);
  writeContent(w, c);
  return w.ok() ? out : std::string();
}

void checkArticle(std::string_view body) {
  const auto value = json::parseFirst(body);
  Content article;
  if (!value || !readContent(*value, article)) return;
  const std::string encoded = encode(article);
  // Every time that reads as RFC 3339 can be written back.
  require(!encoded.empty(), "a decoded article encodes");
  require(escapedByTheRules(encoded), "an encoded article is escaped by the rules");
  const auto again = json::parseFirst(encoded);
  Content reread;
  require(again && readContent(*again, reread), "an encoded article decodes");
  require(encode(reread) == encoded, "an article survives encoding and decoding");
}

// What the sign-in endpoint should make of the body, worked out from the parsed value alone.
struct SignInExpectation {
  bool decodes = true;
  std::string username;
  std::string password;
};

SignInExpectation expectSignIn(std::string_view body) {
  SignInExpectation e;
  const auto value = json::parseFirst(body);
  if (!value || (value->kind != json::Kind::Null && value->kind != json::Kind::Object)) {
    return {false, {}, {}};
  }
  for (const json::Member& m : value->members) {
    const bool isName = text::equalFold(m.key, "username");
    if (!isName && !text::equalFold(m.key, "password")) continue;
    if (m.value.kind == json::Kind::String) {
      (isName ? e.username : e.password) = m.value.text;
    } else if (m.value.kind != json::Kind::Null) {
      return {false, {}, {}};
    }
  }
  return e;
}

void checkSignIn(const InProcessServer& server, std::string_view body) {
  http::Request r;
  r.message.method(http::beast::verb::post);
  r.message.target("/api/auth/sudo");
  r.message.body() = body;
  r.path = "/api/auth/sudo";
  http::Response w;
  server.root().serve(r, w);

  const SignInExpectation e = expectSignIn(body);
  const std::string name = text::trimLower(e.username);
  const bool valid = (name == "zadu" && e.password == kZaduPassword) ||
                     (name == "tux" && e.password == kTuxPassword);
  const unsigned expected = !e.decodes ? 400 : valid ? 200 : 401;
  require(w.result_int() == expected, "the sign-in status follows the body");
  const auto reply = json::parseFirst(w.body());
  require(reply && reply->kind == json::Kind::Object, "the sign-in reply is a JSON object");
  if (expected != 200) return;
  bool tokenFromCycle = false;
  for (const json::Member& m : reply->members) {
    if (m.key != "token") continue;
    for (std::size_t k = 0; k < kTokenCycle; ++k) tokenFromCycle |= m.value.text == cycleToken(k);
  }
  require(tokenFromCycle, "a successful sign-in returns a session token");
}

}  // namespace
}  // namespace vemra::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemra::fuzzing;
  static const InProcessServer server;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  checkString(body);
  checkArticle(body);
  checkSignIn(server, body);
  return 0;
}
