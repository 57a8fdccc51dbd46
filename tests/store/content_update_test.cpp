#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/content_query.hpp"
#include "support/store_reads.hpp"
#include "support/content_fixture.hpp"
#include "content/content_file.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

using ::testing::ElementsAre;
using namespace vemra::testing;

constexpr const char* kFile = "data/content.json";

std::vector<Content> seed() {
  Content published = article({.slug = "shell-tips",
                               .category = "bash",
                               .status = "published",
                               .badges = {"cli"},
                               .author = "zadu"});
  published.PublishedAt = hoursAfter(-20);
  Content future = article({.slug = "from-the-future", .author = "tux"});
  future.UpdatedAt = Time::local(4102444800);  // 2100-01-01: always newer than an update
  return {
      published,
      article({.slug = "go-intro", .category = "go", .updatedHours = -1, .author = "tux"}),
      article({.slug = "sso-post", .updatedHours = -2, .author = "sso-owner"}),
      article({.slug = "orphan", .updatedHours = -3}),
      future,
  };
}

class ContentUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = openMemoryStore(seed(), kFile, fs);
    ASSERT_TRUE(built.has_value()) << built.error().message;
    store = *built;
  }

  Content stored(std::string_view slug) { return findArticle(*store->snapshot(), slug).value(); }

  std::vector<contentRevision> history() {
    auto file = decodeContentFile(fs.files.at(kFile));
    EXPECT_TRUE(file.has_value());
    return file ? file->History : std::vector<contentRevision>{};
  }

  MemoryFileSystem fs;
  std::shared_ptr<MemoryStore> store;
};

enum class PublishedAt { Absent, Stamped, AsSubmitted };

TEST_F(ContentUpdate, AppliesTheUpdateRules) {
  const Time submittedAt = Time::withOffset(kJan15, 250000000, -5 * 3600);
  const struct Case {
    const char* name;
    std::function<void(Content&)> submit;  // applied to the article as first read
    std::string wantStatus;
    std::string wantSummary;
    std::optional<std::vector<std::string>> wantBadges;  // as returned: none when empty
    PublishedAt wantPublishedAt;
  } cases[] = {
      {"slug differs in case and blanks", [](Content& c) { c.Slug = "  SHELL-Tips\n"; },
       "published", "Summary of shell-tips", std::vector<std::string>{"cli"},
       PublishedAt::AsSubmitted},
      {"fields an update may not change are ignored",
       [](Content& c) {
         c.ID = 999;
         c.Category = "java";
         c.Author = "mallory";
         c.Published = false;
         c.CreatedAt = hoursAfter(-9999);
         c.UpdatedAt = Time::local(4200000000);
       },
       "published", "Summary of shell-tips", std::vector<std::string>{"cli"},
       PublishedAt::AsSubmitted},
      {"full replacement, not a partial change",
       [](Content& c) {
         c.Summary.clear();
         c.Badges.reset();
         c.Status.clear();
       },
       "draft", "", std::nullopt, PublishedAt::Absent},
      {"text stored exactly as submitted", [](Content& c) { c.Summary = "  padded \t"; },
       "published", "  padded \t", std::vector<std::string>{"cli"}, PublishedAt::AsSubmitted},
      {"badges normalised",
       [](Content& c) {
         c.Badges = std::vector<std::string>{" Zsh", "zsh", "CLI", ""};
       },
       "published", "Summary of shell-tips", std::vector<std::string>{"cli", "zsh"},
       PublishedAt::AsSubmitted},
      {"status in capitals",
       [](Content& c) {
         c.Status = " PUBLISHED ";
         c.PublishedAt.reset();
       },
       "published", "Summary of shell-tips", std::vector<std::string>{"cli"}, PublishedAt::Stamped},
      {"unknown status is draft and clears the publication time",
       [&](Content& c) {
         c.Status = "gone";
         c.PublishedAt = submittedAt;
       },
       "draft", "Summary of shell-tips", std::vector<std::string>{"cli"}, PublishedAt::Absent},
      {"unpublishing clears the publication time", [](Content& c) { c.Status = "archived"; },
       "archived", "Summary of shell-tips", std::vector<std::string>{"cli"}, PublishedAt::Absent},
      {"a submitted publication time is kept as written",
       [&](Content& c) { c.PublishedAt = submittedAt; }, "published", "Summary of shell-tips",
       std::vector<std::string>{"cli"}, PublishedAt::AsSubmitted},
      {"publishing again without a time stamps a new one",
       [](Content& c) { c.PublishedAt.reset(); }, "published", "Summary of shell-tips",
       std::vector<std::string>{"cli"}, PublishedAt::Stamped},
  };
  const Content original = stored("shell-tips");
  std::size_t revisions = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Content submitted = original;  // each case starts from the same submission
    submitted.Title = std::string("Title: ") + c.name;
    c.submit(submitted);
    const Time before = Time::now().truncatedToSecond();
    auto saved = store->update(submitted, {}, nullptr);
    const Time after = Time::now();
    ASSERT_TRUE(saved.has_value()) << saved.error().message;

    EXPECT_EQ(saved->Slug, "shell-tips");
    EXPECT_EQ(saved->Title, submitted.Title);
    EXPECT_EQ(saved->Status, c.wantStatus);
    EXPECT_EQ(saved->Published, c.wantStatus == "published");
    EXPECT_EQ(saved->Summary, c.wantSummary);
    EXPECT_EQ(saved->Badges, c.wantBadges);
    EXPECT_EQ(saved->ID, original.ID);
    EXPECT_EQ(saved->Category, "bash");
    EXPECT_EQ(saved->Author, "zadu");
    EXPECT_EQ(saved->CreatedAt, original.CreatedAt);
    EXPECT_EQ(saved->CreatedAt.offsetSeconds(), original.CreatedAt.offsetSeconds());
    EXPECT_GE(saved->UpdatedAt, before);
    EXPECT_LE(saved->UpdatedAt, after);
    EXPECT_EQ(saved->UpdatedAt.nanos(), 0);
    switch (c.wantPublishedAt) {
      case PublishedAt::Absent:
        EXPECT_FALSE(saved->PublishedAt.has_value());
        break;
      case PublishedAt::Stamped:
        ASSERT_TRUE(saved->PublishedAt.has_value());
        EXPECT_EQ(*saved->PublishedAt, saved->UpdatedAt);
        EXPECT_EQ(saved->PublishedAt->nanos(), 0);
        break;
      case PublishedAt::AsSubmitted:
        ASSERT_TRUE(submitted.PublishedAt.has_value());
        ASSERT_TRUE(saved->PublishedAt.has_value());
        EXPECT_EQ(saved->PublishedAt->offsetSeconds(), submitted.PublishedAt->offsetSeconds());
        EXPECT_EQ(*saved->PublishedAt, *submitted.PublishedAt);
        break;
    }
    // What Get returns afterwards is what the update returned.
    EXPECT_EQ(compactJson(stored("shell-tips")), compactJson(*saved));

    // One revision per update, holding the saved article with its badge list always present.
    const auto revs = history();
    ASSERT_EQ(revs.size(), ++revisions);
    const contentRevision& last = revs.back();
    EXPECT_EQ(last.ContentID, original.ID);
    EXPECT_EQ(last.Operation, "updated");
    EXPECT_EQ(last.CreatedAt, saved->UpdatedAt);
    Content snapshot = *saved;
    if (!snapshot.Badges) snapshot.Badges = std::vector<std::string>{};
    EXPECT_EQ(last.Snapshot, compactJson(snapshot));
  }
}

TEST_F(ContentUpdate, EmptiedBadgesAreNullOutsideAndEmptyInTheSnapshot) {
  Content submitted = stored("shell-tips");
  submitted.Badges = std::vector<std::string>{"  "};
  auto saved = store->update(submitted, {}, nullptr);
  ASSERT_TRUE(saved.has_value());
  EXPECT_THAT(compactJson(*saved), ::testing::HasSubstr(R"("badges":null)"));
  EXPECT_THAT(history().back().Snapshot, ::testing::HasSubstr(R"("badges":[])"));
}

// `count` distinct badges.
std::vector<std::string> badgesNumbered(int count) {
  std::vector<std::string> badges;
  for (int i = 0; i < count; ++i) badges.push_back("b" + std::to_string(i));
  return badges;
}

TEST_F(ContentUpdate, RefusalsChangeNothing) {
  const struct {
    const char* name;
    std::function<void(Content&)> submit;
    std::optional<std::string> actor;  // none: Update; else UpdateAs
    std::string wantError;
    ErrorKind wantKind;
  } cases[] = {
      {"slug not a slug", [](Content& c) { c.Slug = "shell tips"; }, {}, "invalid content",
       ErrorKind::BadInput},
      {"slug empty", [](Content& c) { c.Slug = " "; }, {}, "invalid content", ErrorKind::BadInput},
      {"title blank", [](Content& c) { c.Title = " \t\n"; }, {}, "invalid content",
       ErrorKind::BadInput},
      {"body of Unicode blanks", [](Content& c) { c.Body = "\xE3\x80\x80\xC2\xA0"; }, {},
       "invalid content", ErrorKind::BadInput},
      {"validation comes before lookup",
       [](Content& c) {
         c.Slug = "missing";
         c.Title.clear();
       },
       {}, "invalid content", ErrorKind::BadInput},
      {"title over 1,000 bytes", [](Content& c) { c.Title.assign(1001, 't'); }, {},
       "content too large", ErrorKind::BadInput},
      {"summary over 10,000 bytes", [](Content& c) { c.Summary.assign(10'001, 's'); }, {},
       "content too large", ErrorKind::BadInput},
      {"body over 1 MiB", [](Content& c) { c.Body.assign(1024 * 1024 + 1, 'b'); }, {},
       "content too large", ErrorKind::BadInput},
      {"51 distinct badges", [](Content& c) { c.Badges = badgesNumbered(51); }, {},
       "content too large", ErrorKind::BadInput},
      {"bounds come before lookup",
       [](Content& c) {
         c.Slug = "missing";
         c.Title.assign(1001, 't');
       },
       {}, "content too large", ErrorKind::BadInput},
      {"no such article", [](Content& c) { c.Slug = "missing"; }, {}, "content not found",
       ErrorKind::NotFound},
      {"another author", [](Content&) {}, "tux", "you can only edit your own content",
       ErrorKind::NotAllowed},
      {"author in other case", [](Content&) {}, "ZADU", "you can only edit your own content",
       ErrorKind::NotAllowed},
  };
  const std::string fileBefore = fs.files.at(kFile);
  const std::string jsonBefore = compactJson(stored("shell-tips"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Content submitted = stored("shell-tips");
    submitted.Title = submitted.Title + " changed";
    c.submit(submitted);
    auto result = c.actor ? store->update(submitted, *c.actor, nullptr) : store->update(submitted, {}, nullptr);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.wantError);
    EXPECT_EQ(result.error().kind, c.wantKind);
    EXPECT_EQ(compactJson(stored("shell-tips")), jsonBefore);
    EXPECT_EQ(fs.files.at(kFile), fileBefore);
  }
}

TEST_F(ContentUpdate, ArticlesAtTheBoundsAreSaved) {
  const struct {
    const char* name;
    std::function<void(Content&)> submit;
  } cases[] = {
      {"title of 1,000 bytes", [](Content& c) { c.Title.assign(1000, 't'); }},
      {"summary of 10,000 bytes", [](Content& c) { c.Summary.assign(10'000, 's'); }},
      {"body of 1 MiB", [](Content& c) { c.Body.assign(1024 * 1024, 'b'); }},
      {"50 badges", [](Content& c) { c.Badges = badgesNumbered(50); }},
      // Counted after normalisation: repeats, other cases and blanks are not badges.
      {"50 badges among 53 entries",
       [](Content& c) {
         c.Badges = badgesNumbered(50);
         c.Badges->insert(c.Badges->end(), {" B1 ", "b2", ""});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Content submitted = stored("shell-tips");
    c.submit(submitted);
    auto result = store->update(submitted, {}, nullptr);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(compactJson(stored("shell-tips")), compactJson(*result));
  }
}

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
    Content submitted = stored(c.slug);
    auto result = c.actor ? store->update(submitted, *c.actor, nullptr) : store->update(submitted, {}, nullptr);
    EXPECT_EQ(result.has_value(), c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(result.error().message, "you can only edit your own content");
    }
  }
}

TEST_F(ContentUpdate, ChangedArticleMovesUpToStoreOrder) {
  auto saved = store->update(stored("orphan"), {}, nullptr);
  ASSERT_TRUE(saved.has_value());
  auto page = vemra::testing::listed(*store, 20, 0, "", "", {});
  ASSERT_TRUE(page.has_value());
  // Only the article dated in the future stays ahead of it.
  EXPECT_THAT(slugsOf(*page),
              ElementsAre("from-the-future", "orphan", "shell-tips", "go-intro", "sso-post"));
  EXPECT_EQ(history().back().CreatedAt, (*page)[1].UpdatedAt);
}

}  // namespace
}  // namespace vemra
