/*
 * Checks two steps that turn query text into numbers: QueryValues splits a raw query into decoded
 * name and value pairs, and scanInteger reads the decimal integer at the start of a text. Most
 * checks walk a table and print the input on failure. Malformed input is no error to either: a bad
 * pair is dropped, too many parts leave no pairs at all, and a text without a usable integer gives
 * nullopt. The last test chains the two, since decoding decides which characters the scan sees.
 */
#include "http/query_string.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/layers.hpp"

namespace vemra {
namespace {

using Strings = std::vector<std::string>;

// `values` keeps the order in which the query gives them; an empty list means that the name must
// be absent.
struct PairCase {
  std::string raw;
  std::string name;
  Strings values;  // every value of `name`
};

TEST(QueryValues, DecodesPairsByTheFormRules) {
  // A part splits at its first "=", so "k=a=b" gives the value "a=b". In "a=%zz&a=%4&a=%&a=ok"
  // three escapes are malformed or cut short, which leaves "ok" alone.
  const PairCase cases[] = {
      {"a=1&b=2", "b", {"2"}},
      {"a=1&a=2&a=3", "a", {"1", "2", "3"}},
      {"q=hello+world", "q", {"hello world"}},
      {"q=%2B5", "q", {"+5"}},
      {"q=%e2%80%a8x", "q", {"\xE2\x80\xA8x"}},
      {"na%6De=v", "name", {"v"}},
      {"flag", "flag", {""}},
      {"flag=", "flag", {""}},
      {"k=a=b", "k", {"a=b"}},
      {"=x", "", {"x"}},
      {"&&a=1&&", "a", {"1"}},
      // A pair with ";" or a bad escape is dropped; its neighbours stay.
      {"a=1;b=2&a=3", "a", {"3"}},
      {"a=x;y&b=2", "b", {"2"}},
      {"a=%zz&a=%4&a=%&a=ok", "a", {"ok"}},
      {"a%g1=1&a=2", "a", {"2"}},
      {"", "a", {}},
  };
  for (const PairCase& c : cases) {
    const QueryValues q(c.raw);
    EXPECT_EQ(q.all(c.name), c.values) << c.raw;
    EXPECT_EQ(q.has(c.name), !c.values.empty()) << c.raw;
    // first() gives "" both for an absent name and for an empty value as in "flag="; has() is what
    // tells them apart.
    EXPECT_EQ(q.first(c.name), c.values.empty() ? "" : c.values.front()) << c.raw;
  }
}

TEST(QueryValues, KeepsOnlyWellFormedPairs) {
  // "a=1;x" and "b=%" are dropped and the empty part between the two "&" is no pair, which leaves
  // "c=3" and "d".
  EXPECT_EQ(QueryValues("a=1;x&b=%&c=3&&d").size(), 2u);
}

// Gives exactly `parts` parts for one or more: 3 makes "limit=5&x=1&x=1". Zero still gives the one
// part "limit=5".
std::string partsQuery(std::size_t parts) {
  std::string raw = "limit=5";
  for (std::size_t i = 1; i < parts; ++i) raw += "&x=1";
  return raw;
}

TEST(QueryValues, TooManyPartsYieldNothing) {
  EXPECT_EQ(QueryValues(partsQuery(kMaxQueryParts)).first("limit"), "5");
  EXPECT_EQ(QueryValues(partsQuery(kMaxQueryParts)).size(), kMaxQueryParts);

  // One part over the maximum discards even "limit", which stands first: the result is empty
  // rather than cut short.
  const QueryValues over(partsQuery(kMaxQueryParts + 1));
  EXPECT_FALSE(over.has("limit"));
  EXPECT_EQ(over.size(), 0u);
  // Empty parts count as parts.
  EXPECT_EQ(QueryValues("limit=5" + std::string(kMaxQueryParts, '&')).size(), 0u);
}

struct ScanCase {
  std::string text;
  std::optional<std::int64_t> want;
};

// Every blank beyond ASCII, in UTF-8: U+0085, U+00A0, U+1680, U+2000, U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000.
const std::string kWideBlanks =
    "\xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF"
    "\xE2\x81\x9F\xE3\x80\x80";

TEST(ScanInteger, FollowsTheDecimalScanRules) {
  // Leading blanks are skipped, but a line feed is not one of them, so "\r\n5" fails while "\r 5"
  // would pass. After at most one sign, digits are read up to the first other character and the
  // rest is ignored: "0x10" gives 0. Values one past either end of the 64-bit range give nullopt
  // rather than wrapping or clamping.
  const ScanCase cases[] = {
      {"5", 5},
      {"+5", 5},
      {"-3", -3},
      {" 5", 5},
      {"\t\v\f\r 5", 5},
      {kWideBlanks + "7", 7},
      {"15abc", 15},
      {"7.9", 7},
      {"0x10", 0},
      {"1_000", 1},
      {"5\n", 5},
      {"0000000000000000000000000042", 42},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"+-5", std::nullopt},
      {"- 5", std::nullopt},
      {"\n5", std::nullopt},
      {"\r\n5", std::nullopt},
      {" \n5", std::nullopt},
      {std::string("\xE2\x80\x8B") + "5", std::nullopt},  // zero-width space is no blank
      {std::string("\xC2") + "5", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const ScanCase& c : cases) {
    EXPECT_EQ(scanInteger(c.text), c.want) << '"' << c.text << '"';
  }
}

TEST(ScanInteger, ReadsValuesAsTheQueryDecodesThem) {
  // "+" in a query is a blank, "%2B" a plus sign, "%0A" a line feed.
  EXPECT_EQ(scanInteger(QueryValues("limit=+5").first("limit")), 5);
  // "%2B5" decodes to "+5", where the plus is a sign; the raw "+5" above decodes to " 5", where it
  // has become a blank. Both scan to 5, by different rules.
  EXPECT_EQ(scanInteger(QueryValues("limit=%2B5").first("limit")), 5);
  EXPECT_EQ(scanInteger(QueryValues("limit=%0A5").first("limit")), std::nullopt);
}

}  // namespace
}  // namespace vemra
