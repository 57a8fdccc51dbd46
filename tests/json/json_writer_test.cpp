/*
 * Pins the exact text that the JSON writer and its string escaper produce. The Writer appends to a
 * string owned by the caller, and the checks compare that whole string, so a change in spacing,
 * escaping or member order shows up. Two helpers run a build callback in the compact and the
 * indented style and also require the writer to end up ok; both styles are fed the same sample
 * document, so their outputs differ in layout only. The failure path is tested apart, because
 * there the ok flag is what counts and not the bytes.
 */
#include "json/json_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/layers.hpp"

namespace vemra::json {
namespace {

// U+FFFD, the replacement character, in UTF-8: what the escaper must put in place of bytes that
// are not valid UTF-8.
const std::string kFFFD = "\xEF\xBF\xBD";

std::string encoded(std::string_view s) {
  std::string out;
  appendString(out, s);
  return out;
}

// Malformed input costs one replacement character per bad byte, not per sequence: the cut-off
// "\xE2\x80" gives two, the encoded surrogate "\xED\xA0\x80" gives three. The zero-byte case
// passes its length, since a plain literal would end at the zero. "a\xFF" and "b" are separate
// literals because b is a hex digit and would otherwise be read as part of the escape.
TEST(JsonString, EscapesExactlyTheListedCharacters) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", R"("")"},
      {"plain text 123 ~!", R"("plain text 123 ~!")"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"\x01\x0b\x1f", R"("\u0001\u000b\u001f")"},
      {"\x7f/", "\"\x7f/\""},  // DEL and slash stay
      {"<script>&amp;</script>", R"("\u003cscript\u003e\u0026amp;\u003c/script\u003e")"},
      {"a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
      {"é", "\"é\""},
      {"日本語 😀 \u2027\u202A", "\"日本語 😀 \u2027\u202A\""},  // the separators' neighbours stay
      {"a\xFF"
       "b",
       "\"a" + kFFFD + "b\""},
      {"\xC3", "\"" + kFFFD + "\""},
      {"\xE2\x80", "\"" + kFFFD + kFFFD + "\""},
      {"\xED\xA0\x80!", "\"" + kFFFD + kFFFD + kFFFD + "!\""},
      {"\xC0\x80", "\"" + kFFFD + kFFFD + "\""},
      {"\x80<", "\"" + kFFFD + "\\u003c\""},
  };
  for (const auto& c : cases) {
    // Printed through gtest so that control and broken bytes in the input stay readable in a
    // failure report.
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(encoded(c.in), c.out);
  }
}

TEST(JsonString, AppendsAfterWhatTheBufferHolds) {
  std::string out = "x=";
  appendString(out, "<");
  appendString(out, "y");
  // Each call adds its own pair of quotes and no comma, so two calls leave two adjacent strings.
  // Separators come from the Writer.
  EXPECT_EQ(out, R"(x="\u003c""y")");
}

// The callback is a plain function pointer, so a lambda passed here must capture nothing. The ok
// check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::string compact(void (*build)(Writer&)) {
  std::string out;
  Writer w(out);
  build(w);
  EXPECT_TRUE(w.ok());
  return out;
}

std::string indented(void (*build)(Writer&)) {
  std::string out;
  Writer w(out, Style::Indented);
  build(w);
  EXPECT_TRUE(w.ok());
  return out;
}

// Inside an object a key comes before each value, inside an array values stand alone, and each
// begin has its matching end. The calls cover a key that needs escaping, empty containers as
// members, and an empty array that follows a filled one within an array.
void sampleDocument(Writer& w) {
  w.beginObject();
  w.key("a");
  w.integer(1);
  w.key("b");
  w.beginArray();
  w.string("x");
  w.boolean(true);
  w.null();
  w.beginObject();
  w.key("k<");
  w.boolean(false);
  w.endObject();
  w.endArray();
  w.key("empty object");
  w.beginObject();
  w.endObject();
  w.key("empty array");
  w.beginArray();
  w.endArray();
  w.key("nested");
  w.beginArray();
  w.beginArray();
  w.unsignedInteger(2);
  w.endArray();
  w.beginArray();
  w.endArray();
  w.endArray();
  w.endObject();
}

TEST(JsonWriter, CompactHasNoWhiteSpace) {
  EXPECT_EQ(compact(sampleDocument),
            R"({"a":1,"b":["x",true,null,{"k\u003c":false}],"empty object":{},)"
            R"("empty array":[],"nested":[[2],[]]})");
}

// Indentation is two spaces per open container, so the 2 inside "nested" sits at depth three,
// behind six spaces. Empty containers stay closed on one line, and no newline follows the last
// brace.
TEST(JsonWriter, IndentedPutsEachEntryOnItsOwnLine) {
  EXPECT_EQ(indented(sampleDocument),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": [\n"
            "    \"x\",\n"
            "    true,\n"
            "    null,\n"
            "    {\n"
            "      \"k\\u003c\": false\n"
            "    }\n"
            "  ],\n"
            "  \"empty object\": {},\n"
            "  \"empty array\": [],\n"
            "  \"nested\": [\n"
            "    [\n"
            "      2\n"
            "    ],\n"
            "    []\n"
            "  ]\n"
            "}");
}

TEST(JsonWriter, TopLevelEmptyContainersAndScalars) {
  const auto emptyObject = [](Writer& w) {
    w.beginObject();
    w.endObject();
  };
  const auto emptyArray = [](Writer& w) {
    w.beginArray();
    w.endArray();
  };
  EXPECT_EQ(compact(emptyObject), "{}");
  EXPECT_EQ(indented(emptyObject), "{}");
  EXPECT_EQ(indented(emptyArray), "[]");
  EXPECT_EQ(indented([](Writer& w) { w.string("s"); }), "\"s\"");
}

// The extremes matter here: the magnitude of the smallest int64 does not fit in an int64, and the
// largest uint64 is beyond what integer() could take, hence the separate unsigned call.
TEST(JsonWriter, IntegersInDecimal) {
  EXPECT_EQ(compact([](Writer& w) {
              w.beginArray();
              w.integer(0);
              w.integer(-1);
              w.integer(std::numeric_limits<std::int64_t>::min());
              w.integer(std::numeric_limits<std::int64_t>::max());
              w.unsignedInteger(std::numeric_limits<std::uint64_t>::max());
              w.endArray();
            }),
            "[0,-1,-9223372036854775808,9223372036854775807,18446744073709551615]");
}

// 1'714'552'200 is 08:30:00 UTC; an offset moves the clock time shown but not the instant, so 7200
// gives 10:30 and -18'000 gives 03:30. The second argument is nanoseconds, printed without
// trailing zeros: 120'000 becomes .00012. A zero offset is written as Z. The last two rows are the
// first and last second of the four-digit years.
TEST(JsonWriter, TimesAsRfc3339Strings) {
  const struct {
    Time time;
    const char* json;
  } cases[] = {
      {Time{}, R"("0001-01-01T00:00:00Z")"},
      {Time::withOffset(1'714'552'200, 0, 7200), R"("2024-05-01T10:30:00+02:00")"},
      {Time::withOffset(1'714'552'200, 500'000'000, 0), R"("2024-05-01T08:30:00.5Z")"},
      {Time::withOffset(1'714'552'200, 120'000, -18'000), R"("2024-05-01T03:30:00.00012-05:00")"},
      {Time::withOffset(-62'167'219'200, 0, 0), R"("0000-01-01T00:00:00Z")"},
      {Time::withOffset(253'402'300'799, 0, 0), R"("9999-12-31T23:59:59Z")"},
  };
  for (const auto& c : cases) {
    std::string out;
    Writer w(out);
    w.time(c.time);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(out, c.json);
  }
}

// The time used is one second past the last one that can be written. The buffer is deliberately
// not compared: after a failure only ok() has a meaning for the caller.
TEST(JsonWriter, UnwritableTimeFailsTheDocument) {
  std::string out;
  Writer w(out, Style::Indented);
  w.beginObject();
  w.key("createdAt");
  w.time(Time::withOffset(253'402'300'800, 0, 0));  // year 10000
  EXPECT_FALSE(w.ok());
  // The document goes on as a well-formed sequence of calls, so the unwritable time is the only
  // thing that can keep ok() false.
  w.key("updatedAt");
  w.time(Time{});
  w.endObject();
  EXPECT_FALSE(w.ok());  // a later good value does not make the document good again
}

}  // namespace
}  // namespace vemra::json
