/*
 * Pins down the rules an article's fields follow: which slugs are valid, how category, status and
 * badges are normalised, how a category is shown, how articles are ordered, and how one is copied,
 * written as JSON and read back. The simpler rules are tables of input and expected output run
 * through one function. The tests of JSON output compare the full text, so key order and escaping
 * are fixed by them too; the reading test starts from text and looks at the fields.
 */
#include "content/content.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content_json.hpp"
#include "json/json_reader.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace vemra::testing;

std::string repeat(std::string_view part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

TEST(ValidSlug, AcceptsExactlyRunsJoinedBySingleHyphens) {
  // 99 times "a-" is 198 bytes, so "b2" makes 200 and "b23" makes 201. Both have a valid shape,
  // which leaves the length alone to decide.
  const std::string exactly200 = repeat("a-", 99) + "b2";
  const std::string over200 = repeat("a-", 99) + "b23";
  ASSERT_EQ(exactly200.size(), 200u);
  const struct {
    std::string slug;
    bool valid;
  } cases[] = {
      {"a", true},
      {"7", true},
      {"go-1-22-release", true},
      {exactly200, true},
      {repeat("x", 200), true},
      {over200, false},
      {repeat("x", 201), false},
      {"", false},
      {"-go", false},
      {"go-", false},
      {"go--tips", false},
      {"Go", false},
      {"go_tips", false},
      {"go tips", false},
      {"go.tips", false},
      {"go\n", false},
      {"\ngo", false},
      {"caf\xC3\xA9", false},
      {"-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(validSlug(c.slug), c.valid) << '"' << c.slug << '"';
}

// A value is not repaired beyond trimming and lower-casing: "dev ops" does not become "dev-ops"
// but the empty string, as does anything else that is no valid slug by then.
TEST(Normalize, CategoryIsTrimmedLowerCasedSlugOrNothing) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"  DevOps  ", "devops"},
      {"\t\xE2\x80\x83LINUX\n", "linux"},  // em space and line feed around it
      {"\u212A8s", "k8s"},                 // KELVIN SIGN lower-cases to k
      {"dev ops", ""},
      {"   ", ""},
      {"", ""},
      {"dev--ops", ""},
      {"dev_ops", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeCategory(c.in), c.want) << c.in;
}

// Blanks inside the word are not removed, so "pub lished" is an unknown status and falls back to
// draft.
TEST(Normalize, StatusIsOneOfFourElseDraft) {
  const struct {
    std::string in, want;
  } cases[] = {
      {" PUBLISHED ", "published"}, {"Published\n", "published"}, {"review", "review"},
      {"ARCHIVED", "archived"},     {"\u00A0draft", "draft"},     {"", "draft"},
      {"deleted", "draft"},         {"pub lished", "draft"},      {"   ", "draft"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeStatus(c.in), c.want) << c.in;
}

// Duplicates are judged after trimming and lower-casing, so three spellings of Go leave one badge.
// A badge of 101 bytes is dropped, not cut to 100. Unlike a category, a badge may hold spaces and
// punctuation, as in "ci / cd".
TEST(Normalize, BadgesAreTrimmedLoweredDistinctBoundedAndSorted) {
  const std::string hundred = repeat("b", 100);
  const std::string hundredOne = repeat("c", 101);
  const struct {
    std::vector<std::string> in, want;
  } cases[] = {
      {{"Go", " go ", "GO\t"}, {"go"}},
      {{"", "  ", "\n"}, {}},
      {{hundredOne, hundred}, {hundred}},
      {{"zsh", "bash", "awk"}, {"awk", "bash", "zsh"}},
      {{"CI / CD", "c++"}, {"c++", "ci / cd"}},
      // Byte-wise: every ASCII letter sorts before a multi-byte character.
      {{"\u00C9clair", "zeta"}, {"zeta", "\u00E9clair"}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeBadges(c.in), c.want);
}

// A slug without a name of its own gets its first letter in upper case; one that starts with a
// digit, such as "9lives", stays as it is.
TEST(CategoryDisplay, KnownNamesElseCapitalised) {
  const struct {
    std::string slug, want;
  } cases[] = {
      {"linux", "Linux"},
      {"bash", "Bash & Shell"},
      {"go", "Go"},
      {"java", "Java"},
      {"devops", "DevOps"},
      {"tooling", "Tooling"},
      {"design", "Design & Editorial"},
      {"workflow", "Workflow"},
      {"docs", "Docs"},
      {"k8s", "K8s"},
      {"9lives", "9lives"},
      {"x", "X"},
  };
  for (const auto& c : cases) EXPECT_EQ(categoryDisplay(c.slug), c.want) << c.slug;
}

Content timed(std::uint64_t id, Time updated, Time created) {
  Content c;
  c.id = id;
  c.slug = "a" + std::to_string(id);
  c.updatedAt = updated;
  c.createdAt = created;
  return c;
}

std::vector<std::uint64_t> idsOf(const std::vector<Content>& items) {
  std::vector<std::uint64_t> ids;
  for (const Content& c : items) ids.push_back(c.id);
  return ids;
}

// Id 2 has the latest update. Ids 3, 4 and 1 share the next one: 3 was created later, and 4 beats
// 1 by its higher id. A zero Time counts as older than the other instants here, so 7, updated 1000
// hours before the base, still precedes 6 and 5, and 6 precedes 5 by its creation.
TEST(SortContent, NewestUpdateThenNewestCreationThenHighestID) {
  std::vector<Content> items{
      timed(1, hoursAfter(0), hoursAfter(-5)),
      timed(2, hoursAfter(3), hoursAfter(-5)),
      timed(3, hoursAfter(0), hoursAfter(-1)),
      timed(4, hoursAfter(0), hoursAfter(-5)),
      timed(5, Time(), Time()),
      timed(6, Time(), hoursAfter(-100)),
      timed(7, hoursAfter(-1000), Time()),
  };
  sortContent(items);
  EXPECT_THAT(idsOf(items), ElementsAre(2, 3, 4, 1, 7, 6, 5));
}

TEST(SortContent, ComparesInstantsWhateverTheirZone) {
  const std::int64_t t = kJan15;
  // The same update instant written in two zones: the creation instant decides.
  std::vector<Content> items{
      timed(1, Time::withOffset(t, 0, 5 * 3600), hoursAfter(-2)),
      timed(2, Time::withOffset(t, 0, 0), hoursAfter(-1)),
      // Later by one second, though its wall clock reads hours earlier.
      timed(3, Time::withOffset(t + 1, 0, -8 * 3600), hoursAfter(-50)),
      // Later by a nanosecond only.
      timed(4, Time::withOffset(t, 1, 0), hoursAfter(-50)),
  };
  sortContent(items);
  // Sorting by wall clock would put id 1, at +05:00, first and id 3, at -08:00, last.
  EXPECT_THAT(idsOf(items), ElementsAre(3, 4, 2, 1));
}

TEST(CloneContent, CopyNeverSharesTheBadgeList) {
  const Content original = article({.slug = "x", .badges = {"go", "cli"}});
  Content copy = cloneContent(original);
  copy.badges->push_back("added");
  (*copy.badges)[0] = "changed";
  EXPECT_THAT(*original.badges, ElementsAre("go", "cli"));

  Content bare = article({.slug = "y"});
  bare.badges = std::vector<std::string>{};
  // A clone is not an exact copy: an empty badge list comes back as no list, which the JSON shows
  // as null instead of [].
  EXPECT_FALSE(cloneContent(bare).badges.has_value());
  EXPECT_THAT(compactJson(cloneContent(bare)), ::testing::HasSubstr("\"badges\":null"));
}

TEST(ContentJson, FullArticleInKeyOrder) {
  Content c;
  c.id = 7;
  c.slug = "shell-tips";
  c.title = "Pipes & <redirects>";
  c.summary = "";
  c.body = "line\none";
  c.status = "published";
  c.published = true;
  c.category = "bash";
  c.badges = std::vector<std::string>{"cli", "zsh"};
  c.author = "zadu";
  c.publishedAt = Time::local(kJan15 + kHour, 500000000);
  c.createdAt = hoursAfter(-23);
  // 182 days after 15 January 2024 is 15 July, the year being a leap year. The expected text needs
  // a local zone at +01:00 in January and +02:00 in July.
  c.updatedAt = Time::local(kJan15 + 182 * kDay);  // summer: +02:00
  EXPECT_EQ(
      compactJson(c),
      R"({"id":7,"slug":"shell-tips","title":"Pipes \u0026 \u003credirects\u003e",)"
      R"("summary":"","body":"line\none","status":"published","published":true,)"
      R"("category":"bash","badges":["cli","zsh"],"author":"zadu",)"
      R"("publishedAt":"2024-01-15T12:00:00.5+01:00","createdAt":"2024-01-14T12:00:00+01:00",)"
      R"("updatedAt":"2024-07-15T12:00:00+02:00"})");
}

// An empty category and an unset publishedAt leave no key behind, while an empty title, summary,
// body or author is written as "". Offset zero prints as Z; the epoch at -04:30 prints as 19:30 on
// the day before.
TEST(ContentJson, LeftOutFieldsAndNullVersusEmptyBadges) {
  Content c;
  c.id = 1;
  c.slug = "a";
  c.status = "draft";
  c.author = "";
  c.createdAt = Time::withOffset(0, 0, 0);
  c.updatedAt = Time::withOffset(0, 0, -(4 * 3600 + 30 * 60));
  const std::string rest =
      R"("author":"","createdAt":"1970-01-01T00:00:00Z","updatedAt":"1969-12-31T19:30:00-04:30"})";
  const std::string head =
      R"({"id":1,"slug":"a","title":"","summary":"","body":"","status":"draft","published":false,)";
  EXPECT_EQ(compactJson(c), head + R"("badges":null,)" + rest);
  c.badges = std::vector<std::string>{};
  EXPECT_EQ(compactJson(c), head + R"("badges":[],)" + rest);
}

TEST(ContentJson, ReadsByTheReadingRules) {
  // Gives false both when the text does not parse and when the parsed value does not fit an
  // article.
  auto read = [](std::string_view body, Content& c) {
    auto value = json::parseFirst(body);
    return value && readContent(*value, c);
  };
  Content c;
  ASSERT_TRUE(read(R"({"SLUG":"first","slug":"exact","Title":"T","badges":["b"],)"
                   R"("publishedAt":"2024-05-01T10:30:00+02:00","ID":9,"unknown":[1,{}],)"
                   R"("TITLE":"last wins"})",
                   c));
  EXPECT_EQ(c.slug, "exact");  // both names match "slug": the later member wins
  EXPECT_EQ(c.title, "last wins");
  EXPECT_EQ(c.id, 9u);
  EXPECT_THAT(c.badges.value(), ElementsAre("b"));
  ASSERT_TRUE(c.publishedAt.has_value());
  EXPECT_EQ(c.publishedAt->offsetSeconds(), 2 * 3600);

  // Null members read into a fresh article give an empty string, an unset optional or a zero Time,
  // and are no error.
  Content nulls;
  ASSERT_TRUE(read(R"({"title":null,"badges":null,"publishedAt":null,"createdAt":null})", nulls));
  EXPECT_EQ(nulls.title, "");
  EXPECT_FALSE(nulls.badges.has_value());
  EXPECT_FALSE(nulls.publishedAt.has_value());
  EXPECT_TRUE(nulls.createdAt.isZero());

  Content empty;
  EXPECT_TRUE(read("null", empty));
  // A bare null was accepted above, but another value that is no object is refused, and so is a
  // member of the wrong type. An id must be a whole number of zero or more, and a date needs its
  // time of day.
  for (const char* bad : {R"([])", R"("text")", R"({"title":5})", R"({"id":-1})", R"({"id":1.5})",
                          R"({"badges":"go"})", R"({"badges":[1]})", R"({"published":"yes"})",
                          R"({"createdAt":"2024-05-01"})"}) {
    Content c2;
    EXPECT_FALSE(read(bad, c2)) << bad;
  }
}

}  // namespace
}  // namespace vemra
