/*
 * Checks the JSON reader in two steps: how text becomes a tree of Values, and how fields are read
 * out of that tree into C++ variables. parseFirst stops after the first value and ignores what
 * follows, parseDocument accepts nothing but white space there, and parseDocumentInPieces hands
 * list elements to a visitor instead of keeping them. The field tests get their trees from
 * parsed() and pass them to forEachField or to one of the read functions. Several output variables
 * start with a recognisable value, to show when an input leaves them alone.
 */
#include "json/json_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "support/layers.hpp"

namespace vemra::json {
namespace {

using testing::HasSubstr;

// The UTF-8 bytes of U+FFFD, the replacement character.
const std::string kFFFD = "\xEF\xBF\xBD";

// A failed parse is recorded but does not stop the test, and an empty Value comes back; ASSERT
// cannot be used in a function that returns a value.
Value parsed(std::string_view text) {
  Result<Value> v = parseFirst(text);
  EXPECT_TRUE(v.has_value()) << text << ": " << (v ? "" : v.error().message);
  return v ? std::move(*v) : Value{};
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseFirst, ReadsOnlyTheFirstValue) {
  // The bodies are std::string because one holds NUL bytes: a C string would end after "{}", and
  // the last row would have nothing behind its value.
  const struct {
    std::string body;
    Kind kind;
  } cases[] = {
      {R"({"a":1}garbage)", Kind::Object},
      {" \n\t\r{\"a\":1} {\"b\":", Kind::Object},
      {"[1,2]]]]", Kind::Array},
      {"true false", Kind::Boolean},
      {"truex", Kind::Boolean},
      {"null,", Kind::Null},
      {"\"s\"\xFF\xFE", Kind::String},
      {"12abc", Kind::Number},
      {std::string("{}\0\0", 4), Kind::Object},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.body));
    EXPECT_EQ(parsed(c.body).kind, c.kind);
  }
  EXPECT_EQ(parsed("12abc").text, "12");
}

TEST(ParseFirst, FailsOnEmptyMalformedOrTruncatedBodies) {
  // Besides values cut short, these are forms that some lenient readers accept: single quotes,
  // trailing commas, comments, a raw line break inside a string and a byte order mark. White space
  // alone is an error too, not a null.
  const char* const bodies[] = {
      "",
      " \n\t\r ",
      "{",
      R"({"a":)",
      R"({"a":1)",
      "[1,",
      R"("abc)",
      "tru",
      "nul",
      "-",
      "1.",
      "1e",
      "{'a':1}",
      R"({"a" 1})",
      "[1,]",
      R"({"a":1,})",
      "{a:1}",
      "]",
      "+1",
      "\"a\nb\"",
      "\"\\x\"",
      "// c\n{}",
      "\xEF\xBB\xBF{}",
  };
  for (const std::string_view body : bodies) {
    EXPECT_FALSE(parseFirst(body).has_value()) << testing::PrintToString(std::string(body));
  }
}

TEST(ParseFirst, BoundsNesting) {
  // nested(3) gives "[[[]]]", so 1000 levels are accepted and one more is refused.
  EXPECT_TRUE(parseFirst(nested(1000)).has_value());
  EXPECT_FALSE(parseFirst(nested(1001)).has_value());
}

TEST(ParseFirst, BuildsTheTreeInDocumentOrder) {
  const Value v =
      parsed(R"( {"s":"x\u00e9\n\"\ud83d\ude00","n":-12.50e+3,"big":18446744073709551616,)"
             R"("b":false,"z":null,"a":[1,"two",[]],"o":{},"s":"again"} )");
  ASSERT_EQ(v.kind, Kind::Object);
  ASSERT_EQ(v.members.size(), 8u);
  const std::array<const char*, 8> keys = {"s", "n", "big", "b", "z", "a", "o", "s"};
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(v.members[i].key, keys[i]);

  EXPECT_EQ(v.members[0].value.text, "x\u00e9\n\"😀");
  EXPECT_EQ(v.members[1].value.kind, Kind::Number);
  EXPECT_EQ(v.members[1].value.text, "-12.50e+3");
  // This is 2^64, one more than 64 bits can hold. Numbers keep their text, so no digit is lost;
  // the trailing zero and the exponent sign above survive for the same reason.
  EXPECT_EQ(v.members[2].value.text, "18446744073709551616");
  EXPECT_EQ(v.members[3].value.kind, Kind::Boolean);
  EXPECT_FALSE(v.members[3].value.boolean);
  EXPECT_EQ(v.members[4].value.kind, Kind::Null);
  const Value& a = v.members[5].value;
  ASSERT_EQ(a.kind, Kind::Array);
  ASSERT_EQ(a.elements.size(), 3u);
  EXPECT_EQ(a.elements[0].text, "1");
  EXPECT_EQ(a.elements[1].text, "two");
  EXPECT_EQ(a.elements[2].kind, Kind::Array);
  EXPECT_TRUE(a.elements[2].elements.empty());
  EXPECT_EQ(v.members[6].value.kind, Kind::Object);
  EXPECT_EQ(v.members[7].value.text, "again");
}

TEST(ParseFirst, ReplacesInvalidUtf8InStringsAndKeys) {
  // Long enough that the parser hands the string over in several pieces.
  const std::string longText(5000, 'x');
  const Value v =
      parsed("{\"k\xFF\":\"a\xC3\",\"l\":\"" + longText + "\xE2\x80" + longText + "\\n\xF0\"}");
  ASSERT_EQ(v.members.size(), 2u);
  EXPECT_EQ(v.members[0].key, "k" + kFFFD);
  EXPECT_EQ(v.members[0].value.text, "a" + kFFFD);
  // Each of the two bytes E2 80, the start of an unfinished three-byte sequence, gets a
  // replacement character of its own.
  EXPECT_EQ(v.members[1].value.text, longText + kFFFD + kFFFD + longText + "\n" + kFFFD);
}

TEST(ParseFirst, ReadsEscapedSurrogatesWithoutTheirPartnerAsReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("\ud800")", kFFFD},
      {R"("a\udc00b")", "a" + kFFFD + "b"},
      {R"("\ud800\u0041")", kFFFD + "A"},
      {R"("\udbff\udbff\udfff")", kFFFD + "\xF4\x8F\xBF\xBF"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\\ud800")", "\\ud800"},
  };
  for (const auto& [body, want] : cases) {
    const auto v = parseFirst(body);
    ASSERT_TRUE(v.has_value()) << body;
    EXPECT_EQ(v->text, want) << body;
  }
  const auto member = parseDocument(R"({"k\ud800": ["\udfff"]})");
  ASSERT_TRUE(member.has_value());
  EXPECT_EQ(member->members[0].key, "k" + kFFFD);
  EXPECT_EQ(member->members[0].value.elements[0].text, kFFFD);
}

TEST(ParseDocument, AcceptsOneValueWithWhiteSpaceAround) {
  const Result<Value> v = parseDocument(" \n{\"a\": [1, 2]}\n\t ");
  ASSERT_TRUE(v.has_value()) << v.error().message;
  EXPECT_EQ(v->members.at(0).value.elements.size(), 2u);
  EXPECT_TRUE(parseDocument("7").has_value());
}

TEST(ParseDocument, FailsWithTheParserMessageAndOffset) {
  // Offsets count bytes from 0. In {"a":x} the x is at 5; input that ends early is reported at its
  // length, 6 for {"a":1. With 1001 opening brackets, the one too many is at offset 1000.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "at offset 0"},
      {"   ", "at offset 3"},
      {"{} x", "extra data at offset 3"},
      {"{}{}", "extra data at offset 2"},
      {"1 2", "extra data at offset 2"},
      {R"({"a":x})", "at offset 5"},
      {R"({"a":1)", "at offset 6"},
      {nested(1001), "at offset 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<Value> v = parseDocument(c.text);
    ASSERT_FALSE(v.has_value());
    EXPECT_THAT(v.error().message, HasSubstr(c.message));
  }
}

TEST(ParseDocumentInPieces, HandsOverTheElementsOfTheObjectsListsAndKeepsTheRest) {
  std::vector<std::string> pieces;
  // Turns a visit into a line of text, so that order, member index, key and shape can be compared
  // at once. Nested lists and objects arrive whole, with their own contents inside.
  const PieceVisitor visit = [&](std::size_t member, std::string_view key, const Value& element) {
    std::string shown = std::to_string(member) + " " + std::string(key) + " ";
    switch (element.kind) {
      case Kind::Array:
        shown += "array of " + std::to_string(element.elements.size());
        break;
      case Kind::Object:
        shown += "object of " + std::to_string(element.members.size());
        break;
      default:
        shown += element.text;
    }
    pieces.push_back(shown);
  };
  const Result<Value> v = parseDocumentInPieces(
      R"({"a": [1, {"x": [2, 3], "y": 4}, [5, [6]]], "b": {"c": [7]}, "d": "8", "a": []})", visit);
  ASSERT_TRUE(v.has_value()) << v.error().message;
  // The second "a" is empty and causes no visit; the list inside "b" is one level too deep.
  EXPECT_EQ(pieces, (std::vector<std::string>{"0 a 1", "0 a object of 2", "0 a array of 2"}));
  ASSERT_EQ(v->members.size(), 4u);
  EXPECT_EQ(v->members[0].value.kind, Kind::Array);
  EXPECT_TRUE(v->members[0].value.elements.empty());
  EXPECT_EQ(v->members[1].value.members.at(0).value.elements.size(), 1u);  // deeper lists stay
  EXPECT_EQ(v->members[2].value.text, "8");
  EXPECT_EQ(v->members[3].value.kind, Kind::Array);

  // A document that is itself a list is not split; a syntax error fails whatever came before it.
  pieces.clear();
  const Result<Value> list = parseDocumentInPieces("[1, [2]]", visit);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->elements.size(), 2u);
  EXPECT_TRUE(pieces.empty());
  const Result<Value> broken = parseDocumentInPieces(R"({"a": [1, 2], "b": x})", visit);
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().message, parseDocument(R"({"a": [1, 2], "b": x})").error().message);
}

// The visitor is given a position in this array, so 0 means username and 1 password.
constexpr std::array<std::string_view, 3> kKeys = {"username", "password", "AB"};

std::vector<std::pair<std::size_t, std::string>> fieldsOf(std::string_view body) {
  std::vector<std::pair<std::size_t, std::string>> seen;
  const Value v = parsed(body);
  EXPECT_TRUE(forEachField(v, kKeys, [&](std::size_t key, const Value& value) {
    seen.emplace_back(key, value.text);
    return true;
  }));
  return seen;
}

using Fields = std::vector<std::pair<std::size_t, std::string>>;

TEST(ForEachField, MatchesExactlyElseIgnoringCaseInDocumentOrder) {
  // Repeated keys are handed over one by one and not reduced to the last.
  EXPECT_EQ(fieldsOf(R"({"username":"a","USERNAME":"b"})"), (Fields{{0, "a"}, {0, "b"}}));
  EXPECT_EQ(fieldsOf(R"({"UserName":"b","username":"a"})"), (Fields{{0, "b"}, {0, "a"}}));
  EXPECT_EQ(fieldsOf(R"({"user_name":"x","Password":"p","other":"y","pass":"z"})"),
            (Fields{{1, "p"}}));
  EXPECT_EQ(fieldsOf("{\"\u212Aey\":\"k\",\"usernam\\u0065\":\"e\"}"), (Fields{{0, "e"}}));
}

TEST(ForEachField, ExactNameBeatsAnEarlierKeyEqualIgnoringCase) {
  // These keys differ in case alone. "ID" and "id" find their exact names, at 1 and 0. "Id" has no
  // exact name and goes to the first that matches ignoring case, 0.
  constexpr std::array<std::string_view, 2> keys = {"id", "ID"};
  std::vector<std::size_t> seen;
  const Value v = parsed(R"({"ID":1,"id":2,"Id":3})");
  forEachField(v, keys, [&](std::size_t key, const Value&) {
    seen.push_back(key);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 0, 0}));
}

TEST(ForEachField, StopsWhenTheVisitorFails) {
  int calls = 0;
  const Value v = parsed(R"({"username":1,"password":"p"})");
  // The first false ends the walk and becomes the result, so "password" is not visited.
  EXPECT_FALSE(forEachField(v, kKeys, [&](std::size_t, const Value&) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
}

TEST(FieldReaders, ScalarsAcceptTheirKindAndNull) {
  // null counts as read successfully but leaves the variable as it was.
  std::string s = "kept";
  EXPECT_TRUE(readString(parsed("null"), s));
  EXPECT_EQ(s, "kept");
  EXPECT_TRUE(readString(parsed(R"("new")"), s));
  EXPECT_EQ(s, "new");
  bool b = true;
  EXPECT_TRUE(readBool(parsed("null"), b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(readBool(parsed("false"), b));
  EXPECT_FALSE(b);

  for (const char* wrong : {"1", "true", "[]", "{}", R"(["s"])"}) {
    std::string field = "kept";
    EXPECT_FALSE(readString(parsed(wrong), field)) << wrong;
  }
  for (const char* wrong : {"1", "0", R"("true")", "[]", "{}"}) {
    bool field = false;
    EXPECT_FALSE(readBool(parsed(wrong), field)) << wrong;
  }
}

TEST(FieldReaders, UnsignedTakesPlainDigitsWithin64Bits) {
  // 18446744073709551615 is 2^64 - 1, the largest value that fits. A sign, a fraction or an
  // exponent is refused even where the value is whole, as in 1.0 and 1e2. The field starts at 7,
  // which must survive both null and a refusal.
  const struct {
    const char* json;
    bool ok;
    std::uint64_t value;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"18446744073709551615", true, 18446744073709551615u},
      {"null", true, 7},  // unchanged
      {"18446744073709551616", false, 7},
      {"-1", false, 7},
      {"-0", false, 7},
      {"1.0", false, 7},
      {"1e2", false, 7},
      {"1E2", false, 7},
      {R"("5")", false, 7},
      {"true", false, 7},
      {"[1]", false, 7},
  };
  for (const auto& c : cases) {
    std::uint64_t field = 7;
    EXPECT_EQ(readUnsigned(parsed(c.json), field), c.ok) << c.json;
    EXPECT_EQ(field, c.value) << c.json;
  }
}

TEST(FieldReaders, TimesMustBeRfc3339Strings) {
  const Time kept = Time::withOffset(100, 0, 0);
  Time t = kept;
  EXPECT_TRUE(readTime(parsed("null"), t));
  EXPECT_EQ(t, kept);
  EXPECT_TRUE(readTime(parsed(R"("2024-05-01T10:30:00+02:00")"), t));
  // 10:30 at two hours ahead of UTC is 08:30 UTC. The offset is kept beside the instant and not
  // normalised away.
  EXPECT_EQ(t.unixSeconds(), 1'714'552'200);
  EXPECT_EQ(t.offsetSeconds(), 7200);
  for (const char* wrong : {R"("2024-05-01")", R"("")", "1714552200", "true", "{}"}) {
    Time field = kept;
    EXPECT_FALSE(readTime(parsed(wrong), field)) << wrong;
    EXPECT_EQ(field, kept);
  }

  std::optional<Time> optional = kept;
  // Here null empties the variable, unlike readTime, which leaves it alone.
  EXPECT_TRUE(readOptionalTime(parsed("null"), optional));
  EXPECT_FALSE(optional.has_value());
  EXPECT_TRUE(readOptionalTime(parsed(R"("2024-05-01T08:30:00Z")"), optional));
  EXPECT_EQ(optional, Time::withOffset(1'714'552'200, 0, 0));
  EXPECT_FALSE(readOptionalTime(parsed("false"), optional));
  EXPECT_FALSE(readOptionalTime(parsed(R"("yesterday")"), optional));
}

TEST(FieldReaders, StringLists) {
  std::optional<std::vector<std::string>> list;
  EXPECT_TRUE(readStringList(parsed(R"(["a",null,"b","a"])"), list));
  // A null element becomes an empty string. An empty list and null give different results: the
  // first is present without elements, the second leaves no list.
  EXPECT_EQ(list, (std::vector<std::string>{"a", "", "b", "a"}));
  EXPECT_TRUE(readStringList(parsed("[]"), list));
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());
  EXPECT_TRUE(readStringList(parsed("null"), list));
  EXPECT_FALSE(list.has_value());
  for (const char* wrong : {R"(["a",1])", R"([["a"]])", R"("a")", "{}", "true"}) {
    std::optional<std::vector<std::string>> field;
    EXPECT_FALSE(readStringList(parsed(wrong), field)) << wrong;
  }
}

TEST(FieldReaders, StringMapsLaterDuplicatesWin) {
  std::map<std::string, std::string> map;
  EXPECT_TRUE(readStringMap(parsed(R"({"b":"2","a":"1","a":"3","c":null})"), map));
  // The second "a" overwrites the first, and a null member becomes an empty string. A null in
  // place of the whole object then clears the map, where readString would keep the old value.
  EXPECT_EQ(map, (std::map<std::string, std::string>{{"a", "3"}, {"b", "2"}, {"c", ""}}));
  EXPECT_TRUE(readStringMap(parsed("null"), map));
  EXPECT_TRUE(map.empty());
  for (const char* wrong : {R"({"a":1})", R"({"a":["x"]})", R"(["a"])", R"("a")"}) {
    std::map<std::string, std::string> field;
    EXPECT_FALSE(readStringMap(parsed(wrong), field)) << wrong;
  }
}

}  // namespace
}  // namespace vemra::json
