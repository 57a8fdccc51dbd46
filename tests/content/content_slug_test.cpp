#include "content/content_slug.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/content.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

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
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x9A\x80", "article"},  // nothing in ASCII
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

}  // namespace
}  // namespace vemra
