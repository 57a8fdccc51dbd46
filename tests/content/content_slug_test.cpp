#include "content/content_slug.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "base/sha256.hpp"
#include "content/content.hpp"
#include "content/content_state.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

std::string sha256Prefix(std::string_view text) { return sha256Hex(text)->substr(0, 8); }

TEST(SlugFromTitle, FoldsAccentsAndJoinsWordsWithSingleHyphens) {
  const struct {
    std::string title;
    std::string slug;
  } cases[] = {
      {"Hello World", "hello-world"},
      {"  --Shell: pipes & quotes!--  ", "shell-pipes-quotes"},
      {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65 \xC3\xA0 la Fran\xC3\xA7\x61ise",
       "creme-brulee-a-la-francaise"},
      {"Stra\xC3\x9F\x65 \xC3\x85ngstr\xC3\xB6m", "strasse-angstrom"},
      {"\xEF\xAC\x81nal C++ 23", "final-c-23"},  // a ligature is two letters
      {"Go 1.22 \xE2\x80\x94 what's new", "go-1-22-what-s-new"},
      // Nothing in ASCII: eight hex digits of the title's SHA-256.
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x9A\x80",
       "article-" + sha256Prefix("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x9A\x80")},
      {"   ", "article"},
      {"bad \xFF bytes", "bad-bytes"},  // not UTF-8: the stray byte separates
      // Cut at the slug rule's 200 bytes, within a word or before a hyphen that would end it.
      {std::string(201, 'a'), std::string(200, 'a')},
      {std::string(198, 'a') + " bc", std::string(198, 'a') + "-b"},
  };
  for (const auto& c : cases) {
    const std::string slug = slugFromTitle(c.title);
    EXPECT_EQ(slug, c.slug) << c.title;
    EXPECT_TRUE(validSlug(slug)) << c.title;
  }
}

TEST(SlugFromTitle, TitlesInOtherScriptsGetSlugsOfTheirOwn) {
  const char* const titles[] = {
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80",  // Cyrillic
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",                                       // Japanese
      "\xE6\x97\xA5\xE6\x9C\xAC",                                                   // a shorter one
      "!!!",                                                                        // no letters
  };
  std::set<std::string> slugs;
  for (const char* title : titles) {
    const std::string slug = slugFromTitle(title);
    EXPECT_TRUE(validSlug(slug)) << slug;
    EXPECT_EQ(slug.size(), std::string("article-").size() + 8) << slug;
    EXPECT_EQ(slugFromTitle(title), slug);  // the same title, the same slug
    slugs.insert(slug);
  }
  EXPECT_EQ(slugs.size(), std::size(titles));
}

TEST(NumberedSlug, SplitsANumberFromTwoWithoutLeadingZeros) {
  const struct {
    const char* slug;
    std::optional<std::pair<std::string, std::uint64_t>> numbered;
  } cases[] = {
      {"same-2", std::pair<std::string, std::uint64_t>{"same", 2}},
      {"go-1-22-3", std::pair<std::string, std::uint64_t>{"go-1-22", 3}},
      {"same-18446744073709551615", std::pair<std::string, std::uint64_t>{"same", UINT64_MAX}},
      {"same-18446744073709551616", std::nullopt},  // past 64 bits
      {"same-1", std::nullopt},
      {"same-0", std::nullopt},
      {"same-02", std::nullopt},
      {"same-", std::nullopt},
      {"same", std::nullopt},
      {"-2", std::nullopt},
      {"same-2a", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto numbered = numberedSlug(c.slug);
    ASSERT_EQ(numbered.has_value(), c.numbered.has_value()) << c.slug;
    if (!numbered) continue;
    EXPECT_EQ(numbered->base, c.numbered->first) << c.slug;
    EXPECT_EQ(numbered->number, c.numbered->second) << c.slug;
  }
}

TEST(SlugFromTitle, ALongTitleIsCutToTheSlugRuleWithoutATrailingHyphen) {
  std::string title;
  for (int i = 0; i < 60; ++i) title += "word ";  // "word-word-..." would pass 200 bytes
  const std::string slug = slugFromTitle(title);
  EXPECT_LE(slug.size(), 200u);
  EXPECT_GE(slug.size(), 195u);
  EXPECT_TRUE(validSlug(slug)) << slug;
}

TEST(FreeSlug, NumbersFromTwoAndCutsTheBaseSoTheSuffixFits) {
  std::set<std::string, std::less<>> taken = {"intro", "intro-2", "intro-3"};
  const auto isTaken = [&](std::string_view s) { return taken.contains(s); };
  EXPECT_EQ(freeSlug("fresh", isTaken), "fresh");
  EXPECT_EQ(freeSlug("intro", isTaken), "intro-4");

  // 199 letters then a hyphen and a letter: the cut must not leave "...-" before the suffix.
  const std::string base = std::string(197, 'a') + "-bc";
  taken = {base};
  const std::string slug = freeSlug(base, isTaken);
  EXPECT_EQ(slug, std::string(197, 'a') + "-2");
  EXPECT_TRUE(validSlug(slug));

  // A base of the full 200 bytes gives up exactly as many as its suffix needs.
  taken = {std::string(200, 'a')};
  EXPECT_EQ(freeSlug(std::string(200, 'a'), isTaken), std::string(198, 'a') + "-2");
}

TEST(FreeSlug, StartsPastTheLastNumberItsBaseWasGiven) {
  std::set<std::string, std::less<>> taken = {"same"};
  for (int n = 2; n <= 500; ++n) taken.insert("same-" + std::to_string(n));
  int asked = 0;
  const auto isTaken = [&](std::string_view s) {
    ++asked;
    return taken.contains(s);
  };
  EXPECT_EQ(freeSlug("same", isTaken, 500), "same-501");
  EXPECT_EQ(asked, 2);
  // A last number that is behind (the articles numbered since are unknown) still ends free.
  EXPECT_EQ(freeSlug("same", isTaken, 498), "same-501");
  // Free numbers below the last one are not handed out again.
  taken.erase("same-7");
  EXPECT_EQ(freeSlug("same", isTaken, 500), "same-501");
}

ContentState::Article withSlug(std::uint64_t id, std::string slug) {
  Content c;
  c.id = id;
  c.slug = std::move(slug);
  return std::make_shared<const Content>(std::move(c));
}

TEST(SlugNumbers, FollowTheStatesArticles) {
  const auto state = std::make_shared<const ContentState>(std::make_shared<const ContentTables>(),
                                                          std::vector<ContentState::Article>{
                                                              withSlug(1, "same"),
                                                              withSlug(2, "same-7"),
                                                              withSlug(3, "same-3"),
                                                              withSlug(4, "other-02"),
                                                          });
  EXPECT_EQ(state->lastSlugNumber("same"), 7u);
  EXPECT_EQ(state->lastSlugNumber("other"), 0u);
  EXPECT_EQ(state->lastSlugNumber("unknown"), 0u);
  const auto added = state->withNewArticle(*withSlug(5, "same-9"));
  EXPECT_EQ(added->lastSlugNumber("same"), 9u);
  EXPECT_EQ(state->lastSlugNumber("same"), 7u);  // the state it came from is unchanged
  const auto renamed = added->withArticle(*withSlug(1, "other-4"));
  EXPECT_EQ(renamed->lastSlugNumber("other"), 4u);
  // A removal keeps the number: it is not given out again in this run.
  EXPECT_EQ(renamed->without(5)->lastSlugNumber("same"), 9u);
}

}  // namespace
}  // namespace vemra
