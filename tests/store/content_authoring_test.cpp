// Creating and retiring articles in the in-memory store, conditional saves, and how both reach
// the content file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content_file.hpp"
#include "content/content_query.hpp"
#include "content/content_rules.hpp"
#include "content/content_tag.hpp"
#include "store/memory_store.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"

namespace vemra {
namespace {

using ::testing::ElementsAre;
using namespace vemra::testing;

constexpr const char* kFile = "data/content.json";

// The articles get ids 1 and 2 in this order, so the first one created afterwards is 3. The
// earlier update time puts tux-notes behind intro in lists, which are newest first.
std::vector<Content> seed() {
  return {article({.slug = "intro", .status = "published", .author = "zadu"}),
          article({.slug = "tux-notes", .updatedHours = -2, .author = "tux"})};
}

// The status, category and badges are untidy on purpose, so that a test can see them normalised:
// the three badges come down to the single "tips". Author, id and times are left for the store to
// fill in.
Content submission(std::string title, std::string slug = {}) {
  Content c;
  c.title = std::move(title);
  c.slug = std::move(slug);
  c.summary = "A summary";
  c.body = "A body";
  c.status = " Published ";
  c.category = " Go ";
  c.badges = std::vector<std::string>{"Tips", "tips", ""};
  return c;
}

// A store that fails to open is recorded as a test failure and returned as null.
std::shared_ptr<MemoryStore> build(const std::string& file, FileSystem& fs) {
  auto store = openMemoryStore(seed(), file, fs);
  EXPECT_TRUE(store.has_value()) << store.error().message;
  return store ? *store : nullptr;
}

// Gives each history record as its operation and article id, such as "created 3", in file order,
// so one comparison covers what happened, to which article and in which order.
std::vector<std::string> operationsIn(const std::string& fileText) {
  std::vector<std::string> ops;
  const StoredFile stored = decodeContentFile(fileText).value();
  for (const ContentRevision& r : stored.history) {
    ops.push_back(r.operation + " " + std::to_string(r.contentId));
  }
  return ops;
}

TEST(ContentCreate, MakesANormalisedArticleByTheAuthorWithTheNextId) {
  MemoryFileSystem fs;
  auto store = build("", fs);
  // Cut to the second so that the comparison below holds for a creation time in whole seconds: an
  // article made at 10:00:00.9 and stamped 10:00:00 would seem older than an uncut 10:00:00.7.
  const Time before = Time::now().truncatedToSecond();
  const Content created = store->create(submission("Intro"), "sso-owner").value();
  EXPECT_EQ(created.id, 3u);
  EXPECT_EQ(created.slug, "intro-2");  // "intro" is taken
  EXPECT_EQ(created.author, "sso-owner");
  EXPECT_EQ(created.status, "published");
  EXPECT_TRUE(created.published);
  EXPECT_EQ(created.category, "go");
  EXPECT_EQ(created.badges, (std::vector<std::string>{"tips"}));
  EXPECT_GE(created.createdAt, before);
  EXPECT_EQ(created.updatedAt, created.createdAt);
  // The submission has no publication time, so a published article takes its creation time.
  EXPECT_EQ(created.publishedAt, created.createdAt);
  // Newest first, and readable as any other.
  EXPECT_THAT(slugsOf(vemra::testing::listed(*store, 20, 0, "", "", {}).value()),
              ElementsAre("intro-2", "intro", "tux-notes"));
  // Comparing the JSON covers every field written to it, so what create returns cannot drift from
  // what readers find.
  EXPECT_EQ(compactJson(findArticle(*store->snapshot(), "intro-2").value()), compactJson(created));

  // The new author may edit it; a given publication time is kept.
  Content draft = submission("Given", "given-slug");
  draft.publishedAt = Time::withOffset(kJan15, 0, 0);
  EXPECT_EQ(store->create(draft, "tux").value().publishedAt, draft.publishedAt);
  Content edit = created;
  edit.title = "Edited";
  // Ownership follows the name passed to create; "sso-owner" wrote none of the seeded articles.
  // The null last argument makes the save unconditional.
  EXPECT_TRUE(store->update(edit, "sso-owner", nullptr).has_value());
}

TEST(ContentCreate, RepeatedTitlesAreNumberedOnFromTheLastNumberGiven) {
  MemoryFileSystem fs;
  auto store = build("", fs);
  const auto created = [&](const std::string& title) {
    return store->create(submission(title), "zadu").value().slug;
  };
  // The first article takes the bare slug and numbering starts at 2, so there is no "same-1".
  for (int n = 1; n <= 300; ++n) {
    ASSERT_EQ(created("Same"), n == 1 ? std::string("same") : "same-" + std::to_string(n));
  }
  // A retired number is not given out again; a title in another script is numbered as well.
  ASSERT_TRUE(store->remove("same-300", "zadu", nullptr).has_value());
  // "same-300" is free at this point, yet 301 follows: numbering goes on from the last number
  // given and does not search for a gap.
  EXPECT_EQ(created("Same"), "same-301");
  const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  const std::string first = created(cyrillic);
  EXPECT_THAT(first, ::testing::MatchesRegex("article-[0-9a-f]{8}"));
  // The same title gives the same "article-" base again, so the eight digits depend on the title
  // and are not drawn afresh for each article.
  EXPECT_EQ(created(cyrillic), first + "-2");
}

TEST(ContentCreate, RefusalsChangeNothing) {
  MemoryFileSystem fs;
  auto store = build(kFile, fs);
  // Opening the store has already written the seed to the file; these bytes are the reference for
  // the check at the end.
  const std::string file = fs.files.at(kFile);
  Content tooLong = submission("Long");
  tooLong.body = std::string(kMaxBodyBytes + 1, 'x');
  // A slug asked for by name is refused when taken, after trimming and lower-casing, whereas one
  // derived from a title is numbered: the title "Intro" gave "intro-2" above. A body one byte over
  // the limit has its own error, apart from the other invalid fields.
  const struct {
    Content c;
    std::string error;
  } cases[] = {
      {submission("Taken", "intro"), "slug already exists"},
      {submission("Taken", " INTRO "), "slug already exists"},
      {submission("Bad", "not a slug"), "invalid content"},
      {submission("Bad", "trailing-"), "invalid content"},
      {submission("  "), "invalid content"},
      {tooLong, "content too large"},
  };
  for (const auto& c : cases) {
    const auto refused = store->create(c.c, "zadu");
    ASSERT_FALSE(refused) << c.error;
    EXPECT_EQ(refused.error().message, c.error);
  }
  EXPECT_EQ(vemra::testing::listed(*store, 20, 0, "", "", {}).value().size(), 2u);
  EXPECT_EQ(fs.files.at(kFile), file);
}

TEST(ContentDelete, OnlyTheOwnerRetiresAndTheSlugThenReadsAsUnknownAndIsFree) {
  MemoryFileSystem fs;
  auto store = build("", fs);
  EXPECT_EQ(store->remove("intro", "tux", nullptr).error().message,
            "you can only edit your own content");
  EXPECT_EQ(store->remove("no-such", "zadu", nullptr).error().kind, ErrorKind::NotFound);
  EXPECT_EQ(store->remove("a b", "zadu", nullptr).error().message, "invalid slug");

  ASSERT_TRUE(store->remove(" Intro ", "zadu", nullptr).has_value());
  EXPECT_EQ(findArticle(*store->snapshot(), "intro").error().message, "content not found");
  EXPECT_THAT(slugsOf(vemra::testing::listed(*store, 20, 0, "", "", {}).value()),
              ElementsAre("tux-notes"));
  EXPECT_EQ(store->remove("intro", "zadu", nullptr).error().kind, ErrorKind::NotFound);
  // An update must not bring a retired article back: it is answered like one for a slug that never
  // existed.
  EXPECT_EQ(store->update(submission("x", "intro"), "zadu", nullptr).error().kind,
            ErrorKind::NotFound);

  // The slug is free again; the retired id is not given out again.
  const Content reused = store->create(submission("Again", "intro"), "tux").value();
  EXPECT_EQ(reused.slug, "intro");
  // The seed used ids 1 and 2. Although 1 is retired, the next article gets 3, so history records
  // of the old article cannot be taken for the new one's.
  EXPECT_EQ(reused.id, 3u);
}

TEST(ContentCondition, ATagOfAnotherVersionRefusesTheChangeAndEveryChangeMakesANewTag) {
  MemoryFileSystem fs;
  auto store = build("", fs);
  const Content opened = findArticle(*store->snapshot(), "intro").value();
  const std::string openedTag = articleTag(opened);
  // Builds the condition the store checks against the article's current tag. The tag is captured
  // by value, so the condition does not depend on the caller's string staying alive.
  const auto matches = [](std::string tag) {
    return [tag](std::string_view current) { return current == tag; };
  };

  // Two saves within one second still give two tags.
  Content edit = opened;
  edit.title = "First";
  const Content first = store->update(edit, "zadu", matches(openedTag)).value();
  edit.title = "Second";
  // The first save has already replaced the opened tag, so this one is refused and would otherwise
  // have overwritten "First" unseen.
  const auto stale = store->update(edit, "zadu", matches(openedTag));
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message, "content changed");
  EXPECT_EQ(findArticle(*store->snapshot(), "intro").value().title, "First");

  const std::string firstTag = articleTag(findArticle(*store->snapshot(), "intro").value());
  EXPECT_NE(firstTag, openedTag);
  // The same edit that was just refused goes through with the current tag: the decision rests on
  // the condition, not on anything in the submitted article.
  EXPECT_TRUE(store->update(edit, "zadu", matches(firstTag)).has_value());
  EXPECT_NE(articleTag(findArticle(*store->snapshot(), "intro").value()), firstTag);
  // The owner rule comes before the condition.
  EXPECT_EQ(store->update(edit, "tux", matches("\"x\"")).error().message,
            "you can only edit your own content");

  // The second save has made this tag stale too, so conditional removal follows the same rule as
  // conditional saving and leaves the article in place.
  EXPECT_EQ(store->remove("intro", "zadu", matches(firstTag)).error().message, "content changed");
  EXPECT_TRUE(findArticle(*store->snapshot(), "intro").has_value());
}

TEST(ContentReservedSlug, AnOldFilesArticleWithAListsSlugStaysReadableAndIsNeverSavedAgain) {
  MemoryFileSystem fs;
  // As a file written before the lists' slugs were refused may hold it, with its history.
  fs.files[kFile] =
      R"({"categories": {}, "content": [{"slug": "categories", "title": "On categories",)"
      R"( "body": "B", "status": "draft", "author": "zadu",)"
      R"( "createdAt": "2024-01-15T10:00:00Z", "updatedAt": "2024-01-15T11:00:00Z"}],)"
      R"( "history": [{"contentId": 1, "operation": "updated", "createdAt": "2024-01-15T11:00:00Z",)"
      R"( "snapshot": "{\"slug\":\"categories\",\"title\":\"On categories\"}"}]})";
  const std::string file = fs.files.at(kFile);
  // The seed list is empty, so whatever the store holds comes from the file.
  auto store = openMemoryStore({}, kFile, fs).value();
  EXPECT_THAT(slugsOf(vemra::testing::listed(*store, 20, 0, "", "", {}).value()),
              ElementsAre("categories"));
  EXPECT_EQ(store->revision("categories", 1)->article.title, "On categories");

  Content edit = findArticle(*store->snapshot(), "categories").value();
  edit.title = "Edited";
  const auto refused = store->update(edit, "zadu", nullptr);
  ASSERT_FALSE(refused);
  // The article's own slug is what stops the save, reported as the same conflict as a taken slug,
  // although no other article holds it.
  EXPECT_EQ(refused.error().message, "slug already exists");
  EXPECT_EQ(refused.error().kind, ErrorKind::Conflict);
  EXPECT_EQ(findArticle(*store->snapshot(), "categories")->title, "On categories");
  EXPECT_EQ(fs.files.at(kFile), file);
}

TEST(ContentAuthoringFile, CreatedAndRetiredArticlesSurviveARestartWithTheirHistory) {
  MemoryFileSystem fs;
  auto first = build(kFile, fs);
  const Content created = first->create(submission("Cr\xC3\xA8me"), "sso-owner").value();
  ASSERT_TRUE(first->remove("tux-notes", "tux", nullptr).has_value());
  // Accepted changes go to a journal beside the content file; writing the file out brings them
  // into the text decoded below.
  ASSERT_TRUE(first->writeContentFile());
  const std::string written = fs.files.at(kFile);
  EXPECT_THAT(operationsIn(written), ElementsAre("created 3", "deleted 2"));
  // The retirement's snapshot is the article's last state.
  const auto history = decodeContentFile(written).value().history;
  EXPECT_THAT(history[1].snapshot, ::testing::HasSubstr("\"slug\":\"tux-notes\""));

  // The same seed is passed again, but the file takes precedence: the retired tux-notes must not
  // return from the seed.
  auto second = build(kFile, fs);
  // The accented letter of the title is reduced to a plain "e", unlike the Cyrillic title above,
  // which falls back to the "article-" form.
  EXPECT_THAT(slugsOf(vemra::testing::listed(*second, 20, 0, "", "", {}).value()),
              ElementsAre("creme", "intro"));
  Content reloaded = findArticle(*second->snapshot(), "creme").value();
  EXPECT_EQ(reloaded.author, "sso-owner");
  EXPECT_EQ(reloaded.publishedAt, created.publishedAt);
  EXPECT_EQ(findArticle(*second->snapshot(), "tux-notes").error().message, "content not found");
  EXPECT_EQ(fs.files.at(kFile), written);  // loading writes nothing

  // The next change writes the old history and its own after it.
  reloaded.title = "Edited";
  ASSERT_TRUE(second->update(reloaded, "sso-owner", nullptr).has_value());
  ASSERT_TRUE(second->writeContentFile());
  // The article recorded as 3 when created is 1 in the update after the restart. Ids therefore do
  // not identify an article across restarts, and history from different runs cannot be matched by
  // contentId alone.
  EXPECT_THAT(operationsIn(fs.files.at(kFile)), ElementsAre("created 3", "deleted 2", "updated 1"));
}

}  // namespace
}  // namespace vemra
