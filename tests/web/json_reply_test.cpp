/*
 * Pins down the exact bytes and headers of the web layer's JSON and plain error replies, and how a
 * request body is read as JSON. Replies are written into a bare http::Response, with no App or
 * store involved, so a difference points at the reply functions alone. For reading, decode parses
 * one value from the request and passes it to a callback, and both the parse and the callback have
 * to succeed.
 */
#include "web/json_reply.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/layers.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::request;

TEST(JsonWrite, EncodesTheValueWithOneLineFeed) {
  http::Response w;
  jsonWrite(w, 201, [](json::Writer& j) {
    j.beginObject();
    j.key("items");
    j.beginArray();
    j.string("<a & b>\xE2\x80\xA8\xC3\xA9");
    j.endArray();
    j.key("limit");
    j.integer(-3);
    j.endObject();
  });
  EXPECT_EQ(w.result_int(), 201u);
  EXPECT_EQ(field(w, "Content-Type"), "application/json");
  EXPECT_EQ(w.body(), "{\"items\":[\"\\u003ca \\u0026 b\\u003e\\u2028\xC3\xA9\"],\"limit\":-3}\n");
}

TEST(JsonWrite, WithoutValueOrWithAFailedEncodingTheBodyIsEmpty) {
  http::Response none;
  jsonWrite(none, 204);
  EXPECT_EQ(none.result_int(), 204u);
  EXPECT_EQ(field(none, "Content-Type"), "application/json");
  EXPECT_EQ(none.body(), "");

  // A time in the year 10000 cannot be written: the status stands, the body stays empty rather
  // than holding half a document.
  http::Response failed;
  jsonWrite(failed, 200, [](json::Writer& j) {
    j.beginObject();
    j.key("at");
    // 253402300800 is the first second of the year 10000, one past what a four-digit year can
    // hold. The writer fails in the middle of the object, after the key is already written.
    j.time(Time::withOffset(253402300800, 0, 0));
    j.endObject();
  });
  EXPECT_EQ(failed.result_int(), 200u);
  EXPECT_EQ(field(failed, "Content-Type"), "application/json");
  EXPECT_EQ(failed.body(), "");
}

TEST(JsonReplies, ErrorNotFoundAndMethodNotAllowedBytes) {
  http::Response error;
  jsonError(error, 400, "you can only edit your own content");
  EXPECT_EQ(error.result_int(), 400u);
  EXPECT_EQ(field(error, "Content-Type"), "application/json");
  EXPECT_EQ(error.body(), "{\"error\":\"you can only edit your own content\"}\n");

  http::Response missing;
  // Headers set before the error was known: the two describing the abandoned body must be replaced
  // or removed, since a length of 99 would not fit the 19 bytes sent, while the cross-origin
  // header must survive for the browser to let the page read the answer.
  missing.set("Access-Control-Allow-Origin", "https://app.example");
  missing.set("Content-Type", "application/json");
  missing.set("Content-Length", "99");
  notFound(missing);
  EXPECT_EQ(missing.result_int(), 404u);
  EXPECT_EQ(field(missing, "Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(field(missing, "X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(missing.count("Content-Length"), 0u);
  EXPECT_EQ(field(missing, "Access-Control-Allow-Origin"), "https://app.example");
  EXPECT_EQ(missing.body(), "404 page not found\n");

  http::Response wrongMethod;
  methodNotAllowed(wrongMethod);
  EXPECT_EQ(wrongMethod.result_int(), 405u);
  EXPECT_EQ(field(wrongMethod, "Content-Type"), "application/json");
  EXPECT_EQ(wrongMethod.count("Allow"), 0u);
  EXPECT_EQ(wrongMethod.body(), "");
}

TEST(Decode, ReadsOnlyTheFirstValueOfTheBody) {
  struct Case {
    std::string body;
    bool ok;
    json::Kind kind;  // of the value handed over, when ok
  };
  // Whatever follows the first complete value is ignored, even when it is not JSON. A literal null
  // is a success and reaches the callback, unlike an empty or blank body, which fails.
  const std::vector<Case> cases = {
      {"null", true, json::Kind::Null},
      {" \r\n\t{\"username\":\"zadu\"}", true, json::Kind::Object},
      {"{\"a\":1} trailing <garbage> {", true, json::Kind::Object},
      {"{\"a\":1}{\"a\":2}", true, json::Kind::Object},
      {"[1,2]", true, json::Kind::Array},
      {"", false, json::Kind::Null},
      {"  \n ", false, json::Kind::Null},
      {"{\"a\":", false, json::Kind::Null},
      {"{a:1}", false, json::Kind::Null},
      {"nul", false, json::Kind::Null},
  };
  for (const Case& c : cases) {
    // Tells a callback that saw null apart from one that never ran; on a failed parse it must not
    // be called.
    bool called = false;
    json::Kind seen = json::Kind::Null;
    const bool ok = decode(request("POST", "/", "", {}, c.body), [&](const json::Value& v) {
      called = true;
      seen = v.kind;
      return true;
    });
    EXPECT_EQ(ok, c.ok) << c.body;
    EXPECT_EQ(called, c.ok) << c.body;
    if (c.ok) {
      EXPECT_EQ(seen, c.kind) << c.body;
    }
  }
}

// The JSON is valid here, so the failure can only come from the callback's false.
TEST(Decode, FailsWhenTheRecordRefusesTheValue) {
  const auto r = request("POST", "/", "", {}, "{\"a\":1}");
  EXPECT_FALSE(decode(r, [](const json::Value&) { return false; }));
}

}  // namespace
}  // namespace vemra
