/*
 * Runs updates through a memory store and checks what is saved, returned, listed and recorded. The
 * fixture opens a store over an in-memory file system with five seeded articles; a test reads one,
 * changes the copy, passes it to update and compares the result with a fresh read. Revisions are
 * read from the content file, which has to be rewritten first because a save alone does not touch
 * it. The tables cover the rules for fields, the refusals, the size limits on both sides, and who
 * may edit. Cases in a table share one store, so a later case works on what earlier ones saved.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/content_file.hpp"
#include "content/content_query.hpp"
#include "store/memory_store.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"

namespace vemra {
namespace {

using ::testing::ElementsAre;
using namespace vemra::testing;

constexpr const char* kFile = "data/content.json";

std::vector<Content> seed() {
  // The main subject of the tests: it has a status, a badge and an author, so that an update can
  // be seen to keep, clear or refuse each of them.
  Content published = article({.slug = "shell-tips",
                               .category = "bash",
                               .status = "published",
                               .badges = {"cli"},
                               .author = "zadu"});
  // Without a time here, the cases that expect the publication time to be cleared would pass with
  // nothing to clear.
  published.publishedAt = hoursAfter(-20);
  Content future = article({.slug = "from-the-future", .author = "tux"});
  future.updatedAt = Time::local(4102444800);  // 2100-01-01: always newer than an update
  return {
      published,
      article({.slug = "go-intro", .category = "go", .updatedHours = -1, .author = "tux"}),
      article({.slug = "sso-post", .updatedHours = -2, .author = "sso-owner"}),
      article({.slug = "orphan", .updatedHours = -3}),
      future,
  };
}

// A new store and file system for each test, so revision counts start from zero and no test sees
// another's saves.
class ContentUpdate : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null store.
  void SetUp() override {
    auto built = openMemoryStore(seed(), kFile, fs);
    ASSERT_TRUE(built.has_value()) << built.error().message;
    store = *built;
  }

  // Returns a copy taken from the current snapshot: callers may change it freely, and the store
  // sees the change only through update.
  Content stored(std::string_view slug) { return findArticle(*store->snapshot(), slug).value(); }

  // Rewrites the content file and decodes it, oldest revision first. Without the rewrite the
  // newest saves would be only in the journal and missing from the result. The checks are EXPECT
  // because ASSERT needs a function returning void, hence the empty list when decoding fails.
  std::vector<ContentRevision> history() {
    EXPECT_TRUE(store->writeContentFile());
    auto file = decodeContentFile(fs.files.at(kFile));
    EXPECT_TRUE(file.has_value());
    return file ? file->history : std::vector<ContentRevision>{};
  }

  // Declared before the store, so it is destroyed after it: a stopping store still rewrites its
  // file and needs the file system for that.
  MemoryFileSystem fs;
  std::shared_ptr<MemoryStore> store;
};

// Absent means no value, Stamped means equal to the update's own updatedAt, and AsSubmitted means
// the same instant with the same offset as in the submission.
enum class PublishedAt { Absent, Stamped, AsSubmitted };

// Every case submits a variation of the article as first read, but the stored article it replaces
// is the one the case before it left behind.
TEST_F(ContentUpdate, AppliesTheUpdateRules) {
  // A fraction of a second and an offset of -18000 seconds would both show if the store rounded
  // the time or moved it to another zone.
  const Time submittedAt = Time::withOffset(kJan15, 250000000, -5 * 3600);
  const struct Case {
    const char* name;
    std::function<void(Content&)> submit;  // applied to the article as first read
    std::string wantStatus;
    std::string wantSummary;
    std::optional<std::vector<std::string>> wantBadges;  // as returned: none when empty
    PublishedAt wantPublishedAt;
  } cases[] = {
      {"slug differs in case and blanks", [](Content& c) { c.slug = "  SHELL-Tips\n"; },
       "published", "Summary of shell-tips", std::vector<std::string>{"cli"},
       PublishedAt::AsSubmitted},
      {"fields an update may not change are ignored",
       [](Content& c) {
         // None of these may come through. The published flag follows the status, so it stays
         // true, and an accepted updatedAt would lie far past the upper bound checked below.
         c.id = 999;
         c.category = "java";
         c.author = "mallory";
         c.published = false;
         c.createdAt = hoursAfter(-9999);
         c.updatedAt = Time::local(4200000000);
       },
       "published", "Summary of shell-tips", std::vector<std::string>{"cli"},
       PublishedAt::AsSubmitted},
      {"full replacement, not a partial change",
       [](Content& c) {
         // Emptied fields do not fall back to the stored values. The empty status becomes draft,
         // and that in turn drops the publication time the submission still carries.
         c.summary.clear();
         c.badges.reset();
         c.status.clear();
       },
       "draft", "", std::nullopt, PublishedAt::Absent},
      {"text stored exactly as submitted", [](Content& c) { c.summary = "  padded \t"; },
       "published", "  padded \t", std::vector<std::string>{"cli"}, PublishedAt::AsSubmitted},
      {"badges normalised",
       [](Content& c) {
         // Trimming and lower-casing give zsh, zsh, cli and an empty entry; the repeat and the
         // empty one go, and sorting puts cli before zsh.
         c.badges = std::vector<std::string>{" Zsh", "zsh", "CLI", ""};
       },
       "published", "Summary of shell-tips", std::vector<std::string>{"cli", "zsh"},
       PublishedAt::AsSubmitted},
      {"status in capitals",
       [](Content& c) {
         // The stored article still has a publication time from the case before, yet the missing
         // one is stamped anew and not taken from there.
         c.status = " PUBLISHED ";
         c.publishedAt.reset();
       },
       "published", "Summary of shell-tips", std::vector<std::string>{"cli"}, PublishedAt::Stamped},
      {"unknown status is draft and clears the publication time",
       [&](Content& c) {
         // The time is submitted on purpose: the draft status wins over it.
         c.status = "gone";
         c.publishedAt = submittedAt;
       },
       "draft", "Summary of shell-tips", std::vector<std::string>{"cli"}, PublishedAt::Absent},
      {"unpublishing clears the publication time", [](Content& c) { c.status = "archived"; },
       "archived", "Summary of shell-tips", std::vector<std::string>{"cli"}, PublishedAt::Absent},
      {"a submitted publication time is kept as written",
       [&](Content& c) { c.publishedAt = submittedAt; }, "published", "Summary of shell-tips",
       std::vector<std::string>{"cli"}, PublishedAt::AsSubmitted},
      {"publishing again without a time stamps a new one",
       [](Content& c) { c.publishedAt.reset(); }, "published", "Summary of shell-tips",
       std::vector<std::string>{"cli"}, PublishedAt::Stamped},
  };
  const Content original = stored("shell-tips");
  std::size_t revisions = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Content submitted = original;  // each case starts from the same submission
    submitted.title = std::string("Title: ") + c.name;
    c.submit(submitted);
    // Cut to the second because updatedAt is. A save at 5.7 s is stamped 5.0, which would fall
    // below an uncut start of 5.6. The end needs no cut, as a shortened stamp cannot pass it.
    const Time before = Time::now().truncatedToSecond();
    auto saved = store->update(submitted, {}, nullptr);
    const Time after = Time::now();
    ASSERT_TRUE(saved.has_value()) << saved.error().message;

    EXPECT_EQ(saved->slug, "shell-tips");
    EXPECT_EQ(saved->title, submitted.title);
    EXPECT_EQ(saved->status, c.wantStatus);
    // Derived from the saved status, whatever flag was submitted.
    EXPECT_EQ(saved->published, c.wantStatus == "published");
    EXPECT_EQ(saved->summary, c.wantSummary);
    EXPECT_EQ(saved->badges, c.wantBadges);
    EXPECT_EQ(saved->id, original.id);
    EXPECT_EQ(saved->category, "bash");
    EXPECT_EQ(saved->author, "zadu");
    EXPECT_EQ(saved->createdAt, original.createdAt);
    // Checked apart from the instant, so that a creation time rewritten in another zone is
    // noticed.
    EXPECT_EQ(saved->createdAt.offsetSeconds(), original.createdAt.offsetSeconds());
    EXPECT_GE(saved->updatedAt, before);
    EXPECT_LE(saved->updatedAt, after);
    EXPECT_EQ(saved->updatedAt.nanos(), 0);
    switch (c.wantPublishedAt) {
      case PublishedAt::Absent:
        EXPECT_FALSE(saved->publishedAt.has_value());
        break;
      case PublishedAt::Stamped:
        ASSERT_TRUE(saved->publishedAt.has_value());
        EXPECT_EQ(*saved->publishedAt, saved->updatedAt);
        EXPECT_EQ(saved->publishedAt->nanos(), 0);
        break;
      case PublishedAt::AsSubmitted:
        // Guards the dereferences below, and fails a case that expects a submitted time without
        // having one.
        ASSERT_TRUE(submitted.publishedAt.has_value());
        ASSERT_TRUE(saved->publishedAt.has_value());
        EXPECT_EQ(saved->publishedAt->offsetSeconds(), submitted.publishedAt->offsetSeconds());
        EXPECT_EQ(*saved->publishedAt, *submitted.publishedAt);
        break;
    }
    // What Get returns afterwards is what the update returned.
    EXPECT_EQ(compactJson(stored("shell-tips")), compactJson(*saved));

    // One revision per update, holding the saved article with its badge list always present.
    const auto revs = history();
    // Raises the expected count before comparing: the first case wants 1, the second 2. Being
    // fatal, it also keeps back() from running on an empty list.
    ASSERT_EQ(revs.size(), ++revisions);
    const ContentRevision& last = revs.back();
    EXPECT_EQ(last.contentId, original.id);
    EXPECT_EQ(last.operation, "updated");
    EXPECT_EQ(last.createdAt, saved->updatedAt);
    Content snapshot = *saved;
    // The one difference between the two forms: an article without badges is returned with none
    // but recorded with an empty list. Otherwise the JSON must match byte for byte.
    if (!snapshot.badges) snapshot.badges = std::vector<std::string>{};
    EXPECT_EQ(last.snapshot, compactJson(snapshot));
  }
}

TEST_F(ContentUpdate, EmptiedBadgesAreNullOutsideAndEmptyInTheSnapshot) {
  Content submitted = stored("shell-tips");
  // A blank entry is trimmed to nothing and dropped, which leaves no badges although the submitted
  // list was not empty.
  submitted.badges = std::vector<std::string>{"  "};
  auto saved = store->update(submitted, {}, nullptr);
  ASSERT_TRUE(saved.has_value());
  EXPECT_THAT(compactJson(*saved), ::testing::HasSubstr(R"("badges":null)"));
  EXPECT_THAT(history().back().snapshot, ::testing::HasSubstr(R"("badges":[])"));
}

// `count` distinct badges.
std::vector<std::string> badgesNumbered(int count) {
  // Yields b0, b1 and so on, already in lower case and without repeats, so normalisation leaves
  // the count as it is.
  std::vector<std::string> badges;
  for (int i = 0; i < count; ++i) badges.push_back("b" + std::to_string(i));
  return badges;
}

// Besides the message and kind of each refusal, this fixes the order of checks: a submission that
// is both invalid and aimed at an unknown slug is reported as invalid.
TEST_F(ContentUpdate, RefusalsChangeNothing) {
  const struct {
    const char* name;
    std::function<void(Content&)> submit;
    std::optional<std::string> actor;  // none: Update; else UpdateAs
    std::string wantError;
    ErrorKind wantKind;
  } cases[] = {
      {"slug not a slug",
       [](Content& c) { c.slug = "shell tips"; },
       {},
       "invalid content",
       ErrorKind::BadInput},
      {"slug empty", [](Content& c) { c.slug = " "; }, {}, "invalid content", ErrorKind::BadInput},
      {"title blank",
       [](Content& c) { c.title = " \t\n"; },
       {},
       "invalid content",
       ErrorKind::BadInput},
      {"body of Unicode blanks",
       [](Content& c) { c.body = "\xE3\x80\x80\xC2\xA0"; },
       {},
       "invalid content",
       ErrorKind::BadInput},
      {"validation comes before lookup",
       [](Content& c) {
         // Two faults at once: were the lookup first, the answer would be "content not found".
         c.slug = "missing";
         c.title.clear();
       },
       {},
       "invalid content",
       ErrorKind::BadInput},
      {"title over 1,000 bytes",
       [](Content& c) { c.title.assign(1001, 't'); },
       {},
       "content too large",
       ErrorKind::BadInput},
      {"summary over 10,000 bytes",
       [](Content& c) { c.summary.assign(10'001, 's'); },
       {},
       "content too large",
       ErrorKind::BadInput},
      {"body over 1 MiB",
       [](Content& c) { c.body.assign(1024 * 1024 + 1, 'b'); },
       {},
       "content too large",
       ErrorKind::BadInput},
      {"51 distinct badges",
       [](Content& c) { c.badges = badgesNumbered(51); },
       {},
       "content too large",
       ErrorKind::BadInput},
      {"bounds come before lookup",
       [](Content& c) {
         // The same with a title one byte over its limit, so the size check too has to precede the
         // lookup.
         c.slug = "missing";
         c.title.assign(1001, 't');
       },
       {},
       "content too large",
       ErrorKind::BadInput},
      {"no such article",
       [](Content& c) { c.slug = "missing"; },
       {},
       "content not found",
       ErrorKind::NotFound},
      {"another author", [](Content&) {}, "tux", "you can only edit your own content",
       ErrorKind::NotAllowed},
      {"author in other case", [](Content&) {}, "ZADU", "you can only edit your own content",
       ErrorKind::NotAllowed},
  };
  // Taken once before the loop, so a change left by one case also fails those after it. Calling
  // history() inside the loop would rewrite this file.
  const std::string fileBefore = fs.files.at(kFile);
  const std::string jsonBefore = compactJson(stored("shell-tips"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Content submitted = stored("shell-tips");
    // Makes the submission differ from the stored article even where the case itself changes
    // nothing, as in the two author cases.
    submitted.title = submitted.title + " changed";
    c.submit(submitted);
    // Without an actor the owner rule is not applied; with one, the name has to match the author
    // exactly, including case.
    auto result = c.actor ? store->update(submitted, *c.actor, nullptr)
                          : store->update(submitted, {}, nullptr);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.wantError);
    EXPECT_EQ(result.error().kind, c.wantKind);
    EXPECT_EQ(compactJson(stored("shell-tips")), jsonBefore);
    EXPECT_EQ(fs.files.at(kFile), fileBefore);
  }
}

// The counterpart of the refusals: 1,000 bytes pass where 1,001 fail, and 50 badges pass where 51
// fail, so the limits are inclusive.
TEST_F(ContentUpdate, ArticlesAtTheBoundsAreSaved) {
  const struct {
    const char* name;
    std::function<void(Content&)> submit;
  } cases[] = {
      {"title of 1,000 bytes", [](Content& c) { c.title.assign(1000, 't'); }},
      {"summary of 10,000 bytes", [](Content& c) { c.summary.assign(10'000, 's'); }},
      {"body of 1 MiB", [](Content& c) { c.body.assign(1024 * 1024, 'b'); }},
      {"50 badges", [](Content& c) { c.badges = badgesNumbered(50); }},
      // Counted after normalisation: repeats, other cases and blanks are not badges.
      {"50 badges among 53 entries",
       [](Content& c) {
         c.badges = badgesNumbered(50);
         c.badges->insert(c.badges->end(), {" B1 ", "b2", ""});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read anew for each case, so the sizes add up: by the badge cases the title, summary and body
    // are all at their limits together.
    Content submitted = stored("shell-tips");
    c.submit(submitted);
    auto result = store->update(submitted, {}, nullptr);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(compactJson(stored("shell-tips")), compactJson(*result));
  }
}

// No actor and an empty actor both pass. A named one must equal the author: "tux " with its
// trailing blank is refused, and an article seeded without an author is closed to zadu.
TEST_F(ContentUpdate, OwnerRuleWithAndWithoutActor) {
  const struct {
    const char* slug;
    std::optional<std::string> actor;  // none: Update
    bool allowed;
  } cases[] = {
      {"shell-tips", "zadu", true},     {"shell-tips", "", true},  // an empty actor passes
      {"go-intro", std::nullopt, true}, {"orphan", std::nullopt, true},
      {"orphan", "zadu", false},        {"sso-post", "sso-owner", true},
      {"go-intro", "sso-owner", false}, {"go-intro", "tux ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.slug) + " as " + c.actor.value_or("(none)"));
    // Resubmitted unchanged, so that the owner rule alone decides the outcome.
    Content submitted = stored(c.slug);
    auto result = c.actor ? store->update(submitted, *c.actor, nullptr)
                          : store->update(submitted, {}, nullptr);
    EXPECT_EQ(result.has_value(), c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(result.error().message, "you can only edit your own content");
    }
  }
}

// The article is seeded three hours back, behind the others, and the update's new updatedAt lifts
// it to second place. The article dated 2100 shows that the list is ordered by time and does not
// just put the last save first.
TEST_F(ContentUpdate, ChangedArticleMovesUpToStoreOrder) {
  auto saved = store->update(stored("orphan"), {}, nullptr);
  ASSERT_TRUE(saved.has_value());
  auto page = vemra::testing::listed(*store, 20, 0, "", "", {});
  ASSERT_TRUE(page.has_value());
  // Only the article dated in the future stays ahead of it.
  EXPECT_THAT(slugsOf(*page),
              ElementsAre("from-the-future", "orphan", "shell-tips", "go-intro", "sso-post"));
  // Index 1 is the updated article, whose listed time must be the one its revision carries.
  EXPECT_EQ(history().back().createdAt, (*page)[1].updatedAt);
}

}  // namespace
}  // namespace vemra
