// The rule sequence of each write as a pure plan, without a store: what is refused, in which
// order, and what the kept article and its revision are.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/content_rules.hpp"
#include "content/content_tag.hpp"
#include "store/revision_index.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

using testing::article;

// Every plan takes the time as an argument, so the tests can compare the stamps it writes for
// exact equality.
const Time kNow = Time::withOffset(1714644000, 0, 0);

// The refusal table relies on this author: "zadu" passes the owner rule and "tux" fails it. The id
// 7 is set by hand so that a plan's article and revision can be traced back to it.
Content storedArticle() {
  Content c = article({.slug = "rust-intro", .category = "rust", .author = "zadu"});
  c.id = 7;
  return c;
}

// A submission in normal form, published without a time of its own.
Content submitted(std::string slug, std::string title) {
  // Neither category nor author is named here, so a test that finds "rust" and "zadu" in a plan
  // knows they came from the stored article.
  Content c = article({.slug = std::move(slug), .status = "published"});
  c.title = std::move(title);
  return submittedArticle(std::move(c)).value();
}

// Gives the same answer whatever the tag. The answer is captured by value because the returned
// condition outlives this call. A null condition, by contrast, stands for a write made without
// one.
TagCondition holds(bool answer) {
  return [answer](std::string_view) { return answer; };
}

// One row is one call setup with the answer expected from both plans. Rows that break several
// rules at once prove the order: with no article, a foreign actor and a failed condition, the
// answer must still be NotFound.
struct Refusal {
  const char* label;
  bool stored;
  Actor actor;
  TagCondition condition;
  std::optional<ErrorKind> kind;  // none: planned
  std::string message;
};

// The table both updates and removals answer alike: not found first, then the owner rule, then
// the condition.
const Refusal kRefusals[] = {
    {"no stored article", false, "zadu", nullptr, ErrorKind::NotFound, "content not found"},
    {"no stored article, other actor", false, "tux", holds(false), ErrorKind::NotFound,
     "content not found"},
    {"other actor", true, "tux", nullptr, ErrorKind::NotAllowed, std::string(kNotOwner)},
    {"other actor, failed condition", true, "tux", holds(false), ErrorKind::NotAllowed,
     std::string(kNotOwner)},
    {"failed condition", true, "zadu", holds(false), ErrorKind::Changed,
     std::string(kContentChanged)},
    {"no actor skips the owner rule", true, "", nullptr, std::nullopt, ""},
    {"author, condition holds", true, "zadu", holds(true), std::nullopt, ""},
    {"editor who is not the author", true, Actor("bob", true), nullptr, std::nullopt, ""},
    {"editor, failed condition", true, Actor("bob", true), holds(false), ErrorKind::Changed,
     std::string(kContentChanged)},
    {"no stored article, editor", false, Actor("bob", true), nullptr, ErrorKind::NotFound,
     "content not found"},
};

TEST(ContentPlans, UpdateAndRemoveRefuseInOrder) {
  const Content stored = storedArticle();
  for (const Refusal& c : kRefusals) {
    const Content* at = c.stored ? &stored : nullptr;
    const auto updated = planUpdate(at, submitted("rust-intro", "New"), c.actor, c.condition, kNow);
    const auto removed = planRemove(at, c.actor, c.condition, kNow);
    // Both results must have the same type for this list to compile, which lets one set of checks
    // serve the update and the removal.
    for (const auto* planned : {&updated, &removed}) {
      if (c.kind) {
        // Stops the test here, since reading the error of a plan that succeeded would be
        // undefined.
        ASSERT_FALSE(planned->has_value()) << c.label;
        EXPECT_EQ(planned->error().kind, *c.kind) << c.label;
        EXPECT_EQ(planned->error().message, c.message) << c.label;
      } else {
        ASSERT_TRUE(planned->has_value()) << c.label;
        // The revision names who acted, not the article's author: "bob" for the editor, and an
        // empty name when no actor was given.
        EXPECT_EQ((*planned)->revision.actor, c.actor.name) << c.label;
      }
    }
  }
}

TEST(ContentPlans, TheConditionSeesTheStoredArticlesTag) {
  const Content stored = storedArticle();
  std::vector<std::string> seen;
  // Answers true so that both plans run to the end and each leaves its tag in the list.
  const TagCondition record = [&](std::string_view tag) {
    seen.emplace_back(tag);
    return true;
  };
  ASSERT_TRUE(planUpdate(&stored, submitted("rust-intro", "New"), "zadu", record, kNow));
  ASSERT_TRUE(planRemove(&stored, "zadu", record, kNow));
  // Exactly two entries mean each plan asked once. The update must pass the tag of the stored
  // article, not that of the submission titled "New".
  EXPECT_EQ(seen, (std::vector<std::string>{articleTag(stored), articleTag(stored)}));
}

TEST(ContentPlans, AnUpdateKeepsWhatItMayNotChangeAndRecordsTheNewState) {
  const Content stored = storedArticle();
  const auto planned = planUpdate(&stored, submitted("rust-intro", "New"), "zadu", nullptr, kNow);
  ASSERT_TRUE(planned) << planned.error().message;
  const Content& a = planned->article;
  EXPECT_EQ(a.id, 7u);
  EXPECT_EQ(a.title, "New");
  EXPECT_EQ(a.author, "zadu");
  EXPECT_EQ(a.category, "rust");
  EXPECT_EQ(a.createdAt, stored.createdAt);
  EXPECT_EQ(a.updatedAt, kNow);
  EXPECT_EQ(a.publishedAt, kNow);  // published without a time of its own

  const ContentRevision& r = planned->revision;
  EXPECT_EQ(r.contentId, 7u);
  EXPECT_EQ(r.operation, kUpdated);
  EXPECT_EQ(r.createdAt, kNow);
  // Rebuilding the snapshot from the planned article shows that the revision records the merged
  // result, with its kept fields and new stamps, rather than the bare submission.
  EXPECT_EQ(r.snapshot, updateRevision(a, "zadu").value().snapshot);
  EXPECT_EQ(r.actor, "zadu");
  EXPECT_EQ(decodeSnapshot(r.snapshot).value().title, "New");
}

TEST(ContentPlans, ARemovalRecordsTheLastStateStampedNow) {
  const Content stored = storedArticle();
  const auto planned = planRemove(&stored, "zadu", nullptr, kNow);
  ASSERT_TRUE(planned) << planned.error().message;
  EXPECT_EQ(planned->article.id, 7u);
  // The fixture derives this title from the slug, so finding it here and in the snapshot shows
  // that the removal carries the stored text unchanged.
  EXPECT_EQ(planned->article.title, "Title of rust-intro");
  EXPECT_EQ(planned->revision.contentId, 7u);
  EXPECT_EQ(planned->revision.operation, kDeleted);
  EXPECT_EQ(planned->revision.createdAt, kNow);
  EXPECT_EQ(decodeSnapshot(planned->revision.snapshot).value().title, "Title of rust-intro");
}

// An empty slug asks for one made from the title. The result is still raw, so the caller passes it
// through submittedNewArticle before planning.
Content titled(std::string slug, std::string title) {
  Content c = article({.slug = std::move(slug)});
  c.title = std::move(title);
  return c;
}

TEST(ContentPlans, CreationsNumberMadeSlugsAndRefuseTakenGivenOnes) {
  // "Intro" makes "intro", which is taken, as is "intro-2", so the plan must settle on "intro-3".
  const std::set<std::string> stored = {"intro", "intro-2", "given"};
  // The set's default ordering has no lookup by string_view, hence the temporary string.
  const auto taken = [&](std::string_view slug) { return stored.contains(std::string(slug)); };
  const struct {
    const char* label;
    Content submitted;
    std::optional<std::string> slug;  // none: refused as taken
  } cases[] = {
      {"made, free", titled("", "Fresh start"), "fresh-start"},
      {"made, taken twice", titled("", "Intro"), "intro-3"},
      {"given, free", titled("own", "Intro"), "own"},
      {"given, taken", titled("given", "Anything"), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto planned =
        planCreate(submittedNewArticle(c.submitted).value(), "tux", 12, kNow, taken);
    // A slug the writer chose is never numbered: "given" is refused as a conflict instead of
    // becoming "given-2".
    if (!c.slug) {
      ASSERT_FALSE(planned) << c.label;
      EXPECT_EQ(planned.error().kind, ErrorKind::Conflict) << c.label;
      EXPECT_EQ(planned.error().message, kSlugTaken) << c.label;
      continue;
    }
    ASSERT_TRUE(planned) << c.label << ": " << planned.error().message;
    const Content& a = planned->article;
    EXPECT_EQ(a.slug, *c.slug) << c.label;
    EXPECT_EQ(a.id, 12u) << c.label;
    // The submission names no author, so the acting user becomes the author, just as the id 12
    // comes from the caller.
    EXPECT_EQ(a.author, "tux") << c.label;
    EXPECT_EQ(a.createdAt, kNow) << c.label;
    EXPECT_EQ(a.updatedAt, kNow) << c.label;
    EXPECT_EQ(planned->revision.contentId, 12u) << c.label;
    EXPECT_EQ(planned->revision.operation, kCreated) << c.label;
    EXPECT_EQ(planned->revision.createdAt, kNow) << c.label;
    // The snapshot must hold the final slug, such as "intro-3", and not the empty one that was
    // submitted.
    EXPECT_EQ(decodeSnapshot(planned->revision.snapshot).value().slug, *c.slug) << c.label;
  }
}

}  // namespace
}  // namespace vemra
