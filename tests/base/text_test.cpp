#include "base/text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/layers.hpp"

namespace vemra::text {
namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(Trim, RemovesEveryListedSpaceAtBothEnds) {
  const char* const spaces[] = {
      "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
      "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
      "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
  };
  for (const std::string space : spaces) {
    SCOPED_TRACE(testing::PrintToString(space));
    EXPECT_EQ(trim(space + space + "a" + space + "b" + space), "a" + space + "b");
    EXPECT_EQ(trim(space), "");
  }
}

TEST(Trim, KeepsCharactersOutsideTheSet) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero-width space is not white space
      {"\uFEFFx", "\uFEFFx"},              // nor is the byte-order mark
      {"\u180Ex", "\u180Ex"},              // nor the Mongolian vowel separator
      {"\u2010x\u2030", "\u2010x\u2030"},  // neighbours of the U+2000 block
      {" \xC2x\xA0 ", "\xC2x\xA0"},        // halves of NBSP are not white space
      {"\xE2\x80 x", "\xE2\x80 x"},        // nor is a truncated three-byte space
      {" \x80\xC2\xA0", "\x80"},           // a whole NBSP after an invalid byte still goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(trim(c.in), c.out);
  }
}

TEST(ListEntries, SplitsAtCommasAndTrimsEachEntry) {
  const struct {
    std::string_view list;
    std::vector<std::string_view> entries;
  } cases[] = {
      {"", {}},
      {"alice", {"alice"}},
      {" alice , bob ", {"alice", "bob"}},
      {"alice,", {"alice"}},
      {",alice", {"", "alice"}},
      {"a,,b", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(listEntries(c.list), c.entries) << c.list;
}

TEST(ToLower, MapsBySimpleLowerCaseAndReplacesInvalidBytes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"DevOps 2024-X", "devops 2024-x"},
      {"ÀÉÎÕÜ", "àéîõü"},
      {"\u212A", "k"},       // KELVIN SIGN
      {"\u0130", "i"},       // capital I with dot above: simple mapping, no combining dot
      {"ΣΑΣ", "σασ"},        // no final-sigma rule
      {"Straße", "straße"},  // nothing to lower-case in ß
      {"ǅ", "ǆ"},            // title-case digraph
      {"日本😀", "日本😀"},    // caseless characters stay
      {"\xFF", kFFFD},
      {"A\xC3", "a" + kFFFD},                               // truncated at the end
      {"\xC3(B", kFFFD + "(b"},                             // lead byte without continuation
      {"\xC0\xAF", kFFFD + kFFFD},                          // overlong encoding of "/"
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // UTF-16 surrogate
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // beyond U+10FFFF
      {"\xE2\x82Z", kFFFD + kFFFD + "z"},                   // each byte of a cut sequence
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(toLower(c.in), c.out);
  }
}

TEST(TrimLower, TrimsBeforeLowerCasing) {
  EXPECT_EQ(trimLower("  DevOps \n"), "devops");
  EXPECT_EQ(trimLower("\u00A0PUBLISHED\u3000"), "published");
  EXPECT_EQ(trimLower(" Go Lang "), "go lang");
  EXPECT_EQ(trimLower("\xFF "), kFFFD);
}

TEST(ToValidUtf8, ReplacesEachInvalidByteOnly) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"ascii", "ascii"},
      {"é日😀", "é日😀"},
      {"a\xFF\xFE"
       "b",
       "a" + kFFFD + kFFFD + "b"},
      {"\xE6\x97", kFFFD + kFFFD},
      {"x\xF0\x9F\x98\x80\x80", "x😀" + kFFFD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(toValidUtf8(c.in), c.out);
    EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
  }
}

TEST(EqualFold, ComparesUnderSimpleCaseFolding) {
  const struct {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"username", "username", true},
      {"username", "USERNAME", true},
      {"UserName", "uSERNAMe", true},
      {"", "", true},
      {"user_name", "username", false},
      {"usernam", "username", false},
      {"username", "usernames", false},
      {"k", "\u212A", true},  // KELVIN SIGN folds to k
      {"s", "\u017F", true},  // long s folds to s
      {"é", "É", true},
      {"σ", "ς", true},
      {"ß", "ss", false},  // one character never folds to two
      {"a", "b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    EXPECT_EQ(equalFold(c.a, c.b), c.equal);
    EXPECT_EQ(equalFold(c.b, c.a), c.equal);
  }
}

TEST(SearchFold, FoldsCaseAndDropsMarks) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Crème BRÛLÉE", "creme brulee"},
      {"Cafe\u0301", "cafe"},                 // a combining accent
      {"STRASSE Straße", "strasse strasse"},  // full folding: one character may become two
      {"\u212Aelvin", "kelvin"},
      {"Ωμέγα", "ωμεγα"},
      {"a\xFF", "a\uFFFD"},  // an invalid byte
  };
  for (const auto& c : cases) EXPECT_EQ(searchFold(c.in), c.out) << c.in;
}

TEST(Words, SplitsAtEveryWhiteSpaceCharacter) {
  using Words = std::vector<std::string_view>;
  EXPECT_EQ(words(""), Words{});
  EXPECT_EQ(words(" \t\u3000 "), Words{});
  EXPECT_EQ(words("one"), (Words{"one"}));
  EXPECT_EQ(words("\u00A0one  two\u2028three\n"), (Words{"one", "two", "three"}));
}

}  // namespace
}  // namespace vemra::text
