/*
 * Checks the content file of the memory store: its exact layout, what survives writing and
 * reloading, which files are refused, and what remains after a failed write. Most tests open a
 * store over a MemoryFileSystem, change it, and compare the bytes in fs.files; opening a second
 * store on the same file system plays the part of a restart. A save goes to a journal first and
 * writeContentFile rewrites the file, so tests that look at the file after a change call it
 * explicitly. The last tests use a temporary directory on the real disk.
 */
#include "content/content_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/content_query.hpp"
#include "json/json_reader.hpp"
#include "store/memory_store.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"

namespace vemra {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace vemra::testing;

constexpr const char* kFile = "data/content.json";

// The plain article is seeded first but was updated an hour earlier, so the written file lists it
// second. Seed position and file position therefore differ, which the checks of ids rely on.
std::vector<Content> twoArticles() {
  Content tips = article({.slug = "shell-tips",
                          .category = "bash",
                          .status = "published",
                          .badges = {"cli"},
                          .author = "zadu"});
  tips.title = "Pipes & quotes \"x\"";
  tips.publishedAt = Time::withOffset(kJan15, 500000000, 0);
  return {article({.slug = "plain", .updatedHours = -1}), tips};
}

// Opens a store that is expected to open. A failure is recorded with its message and gives a null
// pointer, so callers assert on the result before using it.
std::shared_ptr<MemoryStore> build(std::vector<Content> seed, const std::string& file,
                                   FileSystem& fs) {
  auto store = openMemoryStore(std::move(seed), file, fs);
  EXPECT_TRUE(store.has_value()) << store.error().message;
  return store ? *store : nullptr;
}

TEST(ContentFileWrite, ExactLayoutOfASeededStore) {
  MemoryFileSystem fs;
  ASSERT_TRUE(build(twoArticles(), kFile, fs));
  EXPECT_EQ(fs.files.at(kFile), R"({
  "categories": {
    "bash": "Bash \u0026 Shell"
  },
  "content": [
    {
      "slug": "shell-tips",
      "title": "Pipes \u0026 quotes \"x\"",
      "summary": "Summary of shell-tips",
      "body": "Body of shell-tips",
      "status": "published",
      "published": true,
      "category": "bash",
      "badges": [
        "cli"
      ],
      "author": "zadu",
      "publishedAt": "2024-01-15T10:00:00.5Z",
      "createdAt": "2024-01-14T11:00:00+01:00",
      "updatedAt": "2024-01-15T11:00:00+01:00"
    },
    {
      "slug": "plain",
      "title": "Title of plain",
      "summary": "Summary of plain",
      "body": "Body of plain",
      "status": "draft",
      "published": false,
      "badges": [],
      "createdAt": "2024-01-14T10:00:00+01:00",
      "updatedAt": "2024-01-15T10:00:00+01:00"
    }
  ]
})");
  EXPECT_FALSE(fs.files.contains(std::string(kFile) + ".tmp"));
  EXPECT_TRUE(fs.directories.contains("data"));
  // The directory itself must be synced as well, since on POSIX systems a rename is durable once
  // its directory is.
  EXPECT_TRUE(fs.synced.contains("data"));
}

TEST(ContentFileWrite, HistoryAppearsWithItsSnapshotEscapedOnceMore) {
  MemoryFileSystem fs;
  auto store = build(twoArticles(), kFile, fs);
  ASSERT_TRUE(store);
  // The empty actor skips the ownership check, so the article can be saved although its author is
  // zadu.
  auto saved = store->update(findArticle(*store->snapshot(), "shell-tips").value(), {}, nullptr);
  ASSERT_TRUE(saved.has_value());
  // The update alone leaves the content file as it was; this call brings the article and its
  // history into it.
  ASSERT_TRUE(store->writeContentFile());
  const std::string& text = fs.files.at(kFile);
  std::string snapshot = R"(")";
  for (const char ch : compactJson(Content(*saved))) {
    if (ch == '"' || ch == '\\') snapshot += '\\';
    snapshot += ch;
  }
  // The saved article has badges, so its snapshot equals its own compact form.
  EXPECT_THAT(text, HasSubstr("\n  ],\n  \"history\": [\n    {\n      \"contentId\": 2,\n"
                              "      \"operation\": \"updated\",\n      \"createdAt\": \""));
  EXPECT_THAT(text, HasSubstr("      \"snapshot\": " + snapshot + "\"\n    }\n  ]\n}"));
  EXPECT_EQ(text.back(), '}');
}

// With an empty path the store lives in memory: saving works, but neither a file nor a directory
// may appear.
TEST(ContentFileWrite, NothingIsWrittenWithoutAPath) {
  MemoryFileSystem fs;
  auto store = build(twoArticles(), "", fs);
  ASSERT_TRUE(store);
  ASSERT_TRUE(
      store->update(findArticle(*store->snapshot(), "plain").value(), {}, nullptr).has_value());
  EXPECT_TRUE(fs.files.empty());
  EXPECT_TRUE(fs.directories.empty());
}

// Every value the file holds survives a write and a read unchanged: offsets, fractions,
// escapes, authors, publication times and revisions.
TEST(ContentFileRoundTrip, ReadingAndWritingAgainKeepsEveryByte) {
  std::vector<Content> seed = twoArticles();
  // Gathers values that are easily damaged: a negative offset with half an hour, +14:00, +05:45
  // with a single nanosecond, non-ASCII badges, and the line separator U+2028, which JSON writers
  // often treat specially.
  Content odd = article({.slug = "odd-times",
                         .category = "design",
                         .status = "published",
                         .badges = {"\xC3\xA9t\xC3\xA9", "a b"},
                         .author = "tux"});
  odd.body = "tab\tnewline\n\"quoted\" back\\slash \xE2\x80\xA8 <b>";
  odd.createdAt = Time::withOffset(kJan15 - 7 * kDay, 123456789, -(9 * 3600 + 30 * 60));
  odd.updatedAt = Time::withOffset(kJan15 + 2 * kHour, 100000000, 14 * 3600);
  odd.publishedAt = Time::withOffset(kJan15, 1, 5 * 3600 + 45 * 60);
  seed.push_back(odd);

  MemoryFileSystem fs;
  auto first = build(seed, kFile, fs);
  ASSERT_TRUE(first);
  Content edited = findArticle(*first->snapshot(), "odd-times").value();
  edited.summary = "edited & saved";
  edited.publishedAt = Time::withOffset(kJan15 + 3, 20000000, -3 * 3600);
  ASSERT_TRUE(first->update(edited, "tux", nullptr).has_value());
  ASSERT_TRUE(first->writeContentFile());
  const std::string written = fs.files.at(kFile);
  EXPECT_THAT(written, HasSubstr("\"actor\": \"tux\""));

  // Decodes and encodes directly, with no store in between, so a difference in the bytes points at
  // the file format and not at the store.
  auto decoded = decodeContentFile(written);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  std::string again;
  ASSERT_TRUE(encodeContentFile(again, decoded->categories, decoded->articles, decoded->history));
  EXPECT_EQ(again, written);

  // A store built from the file returns the articles as the writer's store held them, with ids
  // that are file positions.
  auto second = build({}, kFile, fs);
  ASSERT_TRUE(second);
  auto before = vemra::testing::listed(*first, 20, 0, "", "", {});
  auto after = vemra::testing::listed(*second, 20, 0, "", "", {});
  ASSERT_TRUE(before && after);
  ASSERT_EQ(after->size(), before->size());
  // The first store numbered its articles by seed position, the second by file position. The file
  // is in listing order, so the article at index i must now have id i + 1; apart from that the two
  // must be identical.
  for (std::size_t i = 0; i < after->size(); ++i) {
    Content renumbered = (*before)[i];
    renumbered.id = i + 1;
    EXPECT_EQ(compactJson((*after)[i]), compactJson(renumbered));
  }
  EXPECT_EQ(fs.files.at(kFile), written);  // loading writes nothing
  EXPECT_EQ(second->revisions("odd-times", 20, 0).value().at(0).actor, "tux");
}

TEST(ContentFileRoundTrip, ARetiredArticleComesBackAfterARestartWithItsHistoryContinued) {
  MemoryFileSystem fs;
  {
    // The inner scope ends the first store before the second opens. The test never asks for a
    // rewrite, so the second store has to learn of the removal from whatever the first left in the
    // file system.
    auto first = build(twoArticles(), kFile, fs);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->remove("shell-tips", "", nullptr));
  }
  auto second = build({}, kFile, fs);
  ASSERT_TRUE(second);
  const Content gone = second->revision("shell-tips", 1).value().article;
  // Being named is not enough: tux is not the author of the retired article, so the restore is
  // refused and the article stays retired for the attempt below.
  EXPECT_EQ(second->restore("shell-tips", "tux").error().kind, ErrorKind::NotAllowed);
  // The slug is trimmed and lowered before the lookup, so " Shell-Tips " finds "shell-tips".
  const auto back = second->restore(" Shell-Tips ", Actor(gone.author, false));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->title, gone.title);
  EXPECT_EQ(back->body, gone.body);
  EXPECT_EQ(back->author, gone.author);
  EXPECT_EQ(back->createdAt, gone.createdAt);
  EXPECT_EQ(back->publishedAt, gone.publishedAt);
  // The reload numbered the remaining article 1; the retired one had 2, which is free.
  EXPECT_EQ(back->id, 2u);
  EXPECT_EQ(findArticle(*second->snapshot(), "shell-tips").value().title, gone.title);
  const auto history = second->revisions("shell-tips", 20, 0).value();
  ASSERT_EQ(history.size(), 2u);
  // Revisions are listed newest first, and the entry made before the restart is still there below
  // the new one.
  EXPECT_EQ(history[0].operation, "restored");
  EXPECT_EQ(history[1].operation, "deleted");
  // A second restore finds the slug taken by the article that was just brought back.
  EXPECT_EQ(second->restore("shell-tips", "").error().message, "slug already exists");
  ASSERT_TRUE(second->writeContentFile());
  EXPECT_THAT(fs.files.at(kFile), HasSubstr("\"operation\": \"restored\""));
}

// A file that exists but holds nothing still counts as the content, so the seed must not fill it.
// This differs from a file of zero bytes or white space, which the next test expects to be
// refused.
TEST(ContentFileLoad, EmptyObjectOrNullMeansAnEmptyStoreAndTheSeedIsNotUsed) {
  for (const char* text : {"{}", " \n{ }\t", "null"}) {
    SCOPED_TRACE(text);
    MemoryFileSystem fs;
    fs.files[kFile] = text;
    auto store = build(twoArticles(), kFile, fs);
    ASSERT_TRUE(store);
    EXPECT_TRUE(vemra::testing::listed(*store, 20, 0, "", "", {})->empty());
    EXPECT_TRUE(vemra::testing::listedCategories(*store)->empty());
    EXPECT_TRUE(vemra::testing::listedBadges(*store)->empty());
    // Opening the store does not rewrite the file, not even to tidy its white space.
    EXPECT_EQ(fs.files.at(kFile), text);
  }
}

// The first rows break the JSON syntax; the later ones are valid JSON with a value of the wrong
// type or an impossible date. Either way the store must not open, because starting with less than
// the file holds could lead to the rest being overwritten by a later save.
TEST(ContentFileLoad, BrokenFilesStopConstructionAndStayAsTheyAre) {
  const char* cases[] = {
      "",
      "  \n",
      "not json",
      "{\"content\": [",
      "{} {}",
      "{}x",
      "[]",
      "\"text\"",
      R"({"content": {}})",
      R"({"content": [5]})",
      R"({"content": [{"createdAt": "2024-01-15"}]})",
      R"({"content": [{"updatedAt": "yesterday"}]})",
      R"({"content": [{"createdAt": 1705312800}]})",
      R"({"content": [{"published": "yes"}]})",
      R"({"content": [{"badges": "go"}]})",
      R"({"content": [{"title": 1}]})",
      R"({"categories": {"go": 1}})",
      R"({"categories": []})",
      R"({"history": [{"contentId": -1}]})",
      R"({"history": [{"createdAt": "2024-13-01T00:00:00Z"}]})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    MemoryFileSystem fs;
    fs.files[kFile] = text;
    // A seed is passed on purpose: falling back to it instead of reporting the error would be
    // caught here.
    auto store = openMemoryStore(twoArticles(), kFile, fs);
    ASSERT_FALSE(store.has_value());
    EXPECT_FALSE(store.error().message.empty());
    // A syntax error is reported as the parser put it.
    if (auto parsed = json::parseDocument(text); !parsed) {
      EXPECT_EQ(store.error().message, parsed.error().message);
    }
    // One file means that neither a journal nor a temporary file was left behind.
    EXPECT_EQ(fs.files.size(), 1u);
    EXPECT_EQ(fs.files.at(kFile), text);
  }
}

// The status decides and the published flag in the file is ignored: " PUBLISHED " with false gives
// a published article, while the unknown "Deleted" with true becomes a draft. The badges " Go",
// "go", "" and "CLI" are trimmed, lowered, freed of blanks and repeats, and sorted to cli and go.
// An id in the file is not read, so even text there does no harm.
TEST(ContentFileLoad, HandEditedValuesAreNormalisedAndKeysMatchIgnoringCase) {
  MemoryFileSystem fs;
  fs.files[kFile] = R"({
    "Categories": {"zeta": "Zeta & Co", "alpha": "Alpha"},
    "CONTENT": [
      {"SLUG": "first", "Title": "T1", "body": "B1", "Status": " PUBLISHED ",
       "published": false, "category": " Linux ", "BADGES": [" Go", "go", "", "CLI"],
       "id": "not a number", "author": " Zadu\u00e9", "publishedAt": "2024-01-15T10:00:00+02:00",
       "createdAt": "2024-01-14T10:00:00Z", "updatedAt": "2024-01-15T10:00:00Z", "extra": {"x": [1]}},
      {"slug": "Caps-Slug", "title": "T2", "body": "B2", "status": "Deleted", "published": true, "category": "Not A Slug",
       "publishedAt": "2024-01-15T10:00:00Z", "badges": null,
       "createdAt": "2024-01-14T10:00:00Z", "updatedAt": "2024-01-15T10:00:00Z"},
      {"slug": "untimed", "status": "review", "createdAt": null}
    ],
    "unknown": 1
  })";
  auto store = build({}, kFile, fs);
  ASSERT_TRUE(store);
  auto all = vemra::testing::listed(*store, 20, 0, "", "", {});
  ASSERT_TRUE(all.has_value());
  // Equal times: the later file position has the higher id and comes first.
  ASSERT_THAT(slugsOf(*all), ElementsAre("Caps-Slug", "first", "untimed"));

  const Content& caps = (*all)[0];
  EXPECT_EQ(caps.id, 2u);
  EXPECT_EQ(caps.status, "draft");
  EXPECT_FALSE(caps.published);
  EXPECT_EQ(caps.category, "");
  // Null badges stay absent, which is distinct from an empty list.
  EXPECT_FALSE(caps.badges.has_value());
  EXPECT_FALSE(caps.publishedAt.has_value());  // kept only for published articles

  const Content& first = (*all)[1];
  EXPECT_EQ(first.id, 1u);
  EXPECT_EQ(first.title, "T1");
  EXPECT_EQ(first.status, "published");
  EXPECT_TRUE(first.published);
  EXPECT_EQ(first.category, "linux");
  EXPECT_THAT(first.badges.value(), ElementsAre("cli", "go"));
  EXPECT_EQ(first.author, " Zadu\xC3\xA9");  // byte for byte
  ASSERT_TRUE(first.publishedAt.has_value());
  EXPECT_EQ(first.publishedAt->offsetSeconds(), 2 * 3600);

  const Content& untimed = (*all)[2];
  EXPECT_EQ(untimed.id, 3u);
  // A null time and a missing one both become the zero time, which also sorts this article last.
  EXPECT_TRUE(untimed.createdAt.isZero());
  EXPECT_TRUE(untimed.updatedAt.isZero());

  // A stored slug with a capital can never be reached; categories come sorted.
  EXPECT_EQ(findArticle(*store->snapshot(), "Caps-Slug").error().message, "content not found");
  EXPECT_EQ(store->update(caps, {}, nullptr).error().message, "content not found");
  const auto categoryList = vemra::testing::listedCategories(*store);
  std::vector<std::string> categories;
  for (const Category& c : categoryList.value()) {
    // The ids follow the sorted slugs and not the file, which names zeta first.
    categories.push_back(std::to_string(c.id) + " " + c.slug + " " + c.name);
  }
  EXPECT_THAT(categories, ElementsAre("1 alpha Alpha", "2 zeta Zeta & Co"));
  const auto badgeList = vemra::testing::listedBadges(*store);
  std::vector<std::string> badges;
  for (const Badge& b : badgeList.value()) badges.push_back(b.name);
  EXPECT_THAT(badges, ElementsAre("cli", "go"));
}

// A later list replaces an earlier one, even when their keys differ in case: b and c remain, and
// as their times are equal the higher id c comes first. A null after a list empties it.
// Replacement does not excuse mistakes, though: the bad title in article 2 stops loading even
// though an empty list follows. Articles are counted within their own list, so the 5 in the second
// list is article 1. Entries under an unknown key are not checked.
TEST(ContentFileLoad, OfRepeatedListsTheLastWinsAndTheFirstMisfitInDocumentOrderStops) {
  const struct {
    const char* text;
    std::vector<std::string> slugs;  // in store order; empty with an error
    const char* error;
  } cases[] = {
      {R"({"content": [{"slug": "a"}], "Content": [{"slug": "b"}, {"slug": "c"}]})",
       {"c", "b"},
       nullptr},
      {R"({"content": [{"slug": "a"}], "content": null})", {}, nullptr},
      {R"({"content": null, "content": [{"slug": "a"}]})", {"a"}, nullptr},
      {R"({"content": [{"slug": "a"}, {"title": 1}], "content": []})",
       {},
       "\"title\" in article 2"},
      {R"({"content": [{"slug": "a"}], "content": [5]})", {}, "invalid article 1"},
      {R"({"categories": [], "content": [{"title": 1}]})", {}, "invalid \"categories\""},
      {R"({"other": [{"title": 1}], "content": [{"slug": "a"}]})", {"a"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MemoryFileSystem fs;
    fs.files[kFile] = c.text;
    auto store = openMemoryStore({}, kFile, fs);
    if (c.error != nullptr) {
      ASSERT_FALSE(store.has_value());
      EXPECT_THAT(store.error().message, HasSubstr(c.error));
      continue;
    }
    ASSERT_TRUE(store.has_value()) << store.error().message;
    auto all = vemra::testing::listed(**store, 20, 0, "", "", {});
    ASSERT_TRUE(all.has_value());
    std::vector<std::string> slugs;
    for (const Content& item : *all) slugs.push_back(item.slug);
    EXPECT_EQ(slugs, c.slugs);
  }
}

TEST(ContentFileLoad, FileWithoutAuthorsLeavesNobodyButUpdateToEdit) {
  MemoryFileSystem fs;
  fs.files[kFile] = R"({"content": [
    {"slug": "a", "title": "A", "body": "x", "status": "published",
     "createdAt": "2024-01-14T10:00:00Z", "updatedAt": "2024-01-15T10:00:00Z"}]})";
  auto store = build({}, kFile, fs);
  ASSERT_TRUE(store);
  Content a = findArticle(*store->snapshot(), "a").value();
  EXPECT_EQ(a.author, "");
  EXPECT_FALSE(a.publishedAt.has_value());
  // An article without an author belongs to nobody, so no named user matches it; the empty actor
  // below is not held to ownership.
  for (const char* actor : {"zadu", "sso-owner"}) {
    auto refused = store->update(a, actor, nullptr);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "you can only edit your own content");
  }
  EXPECT_TRUE(store->update(a, {}, nullptr).has_value());
}

// A save is made durable by its journal append; the content file is rewritten apart. Whichever of
// them fails, the old file stays, the change stays in memory, and the next save or rewrite holds
// it.
TEST(ContentFileFailure, AFailedWriteKeepsTheOldFileAndTheChangeInMemory) {
  const struct {
    const char* name;
    // A pointer to the counter that this row sets, so one loop can make either writes or renames
    // fail.
    int MemoryFileSystem::*fault;
    bool duringRewrite;  // else during the save's append
    // A pattern, because the temporary file name ends in 16 hex digits that the test can't know in
    // advance.
    std::string wantError;
  } cases[] = {
      {"append fails", &MemoryFileSystem::failWrites, false,
       R"(write data/content\.json\.journal: no space left on device)"},
      {"rewrite's write fails", &MemoryFileSystem::failWrites, true,
       R"(write data/content\.json\.tmp-[0-9a-f]{16}: no space left on device)"},
      {"rewrite's rename fails", &MemoryFileSystem::failRenames, true,
       R"(rename data/content\.json\.tmp-[0-9a-f]{16} data/content\.json: permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    auto store = build(twoArticles(), kFile, fs);
    ASSERT_TRUE(store);
    const std::string original = fs.files.at(kFile);

    Content plain = findArticle(*store->snapshot(), "plain").value();
    plain.title = "first change";
    // A count of 1 is used up by a single failure, so the later saves and the rewrite succeed
    // without a reset. It is set before the update to hit the journal append, or after it to hit
    // the rewrite.
    if (!c.duringRewrite) fs.*c.fault = 1;
    auto saved = store->update(plain, {}, nullptr);
    if (c.duringRewrite) {
      ASSERT_TRUE(saved.has_value());
      fs.*c.fault = 1;
    }
    // Brings both kinds of failure to one type. If the update succeeded where it should have
    // failed, this gives a success, and the assertion below reports it.
    const Status failed = c.duringRewrite ? store->writeContentFile()
                          : saved         ? Status{}
                                          : std::unexpected(saved.error());
    ASSERT_FALSE(failed.has_value());
    EXPECT_THAT(failed.error().message, ::testing::MatchesRegex(c.wantError));
    EXPECT_EQ(failed.error().kind, ErrorKind::StorageFailure);
    EXPECT_EQ(fs.files.at(kFile), original);
    // An error from update does not mean that the change was undone: readers already see the new
    // title, even when the append failed. The next check shows the article at the front of the
    // list as the latest one updated.
    EXPECT_EQ(findArticle(*store->snapshot(), "plain")->title, "first change");
    EXPECT_EQ(vemra::testing::listed(*store, 1, 0, "", "", {})->front().slug, "plain");

    Content tips = findArticle(*store->snapshot(), "shell-tips").value();
    tips.title = "second change";
    ASSERT_TRUE(store->update(tips, {}, nullptr).has_value());
    // What a restart finds now, from the journal, and what the rewritten file holds.
    const auto restarted = build({}, kFile, fs);
    ASSERT_TRUE(restarted);
    ASSERT_TRUE(store->writeContentFile());
    auto file = decodeContentFile(fs.files.at(kFile));
    ASSERT_TRUE(file.has_value());
    std::vector<std::string> titles;
    for (const Content& stored : file->articles) titles.push_back(stored.title);
    EXPECT_THAT(titles, ::testing::UnorderedElementsAre("first change", "second change"));
    // Two entries, oldest first: the save whose append failed is not missing from the history, and
    // it is not recorded twice either.
    ASSERT_EQ(file->history.size(), 2u);
    EXPECT_THAT(file->history[0].snapshot, HasSubstr("first change"));
    EXPECT_THAT(file->history[1].snapshot, HasSubstr("second change"));
    EXPECT_EQ(findArticle(*restarted->snapshot(), "plain").value().title, "first change");
    EXPECT_EQ(findArticle(*restarted->snapshot(), "shell-tips").value().title, "second change");
    // Once the rewritten file holds the changes, the journal is emptied but not deleted.
    EXPECT_EQ(fs.files.at(std::string(kFile) + ".journal"), "");
  }
}

// Unlike a failed write, a time that can't be written stops the save before memory changes, so the
// old title remains. The first half covers a first start: the seed can't be encoded, so no store
// opens and no file appears.
TEST(ContentFileFailure, AnUnencodableTimeFailsBeforeAnythingChanges) {
  Content far = article({.slug = "far"});
  far.createdAt = Time::withOffset(253402300800, 0, 0);  // 10000-01-01T00:00:00Z
  MemoryFileSystem fs;
  auto refused = openMemoryStore({far}, kFile, fs);
  ASSERT_FALSE(refused.has_value());
  EXPECT_FALSE(refused.error().message.empty());
  EXPECT_TRUE(fs.files.empty());

  // With an empty path no file has to be encoded, so the same article is accepted here and the
  // refusal comes at the update.
  auto store = build({far, article({.slug = "near"})}, "", fs);
  ASSERT_TRUE(store);
  Content submitted = findArticle(*store->snapshot(), "far").value();
  submitted.title = "changed";
  ASSERT_FALSE(store->update(submitted, {}, nullptr).has_value());
  EXPECT_EQ(findArticle(*store->snapshot(), "far")->title, "Title of far");
}

// The real file system: directories made on the first start, the next start loads the file.
class ContentFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X characters in place with the name it chose.
    char pattern[] = "/tmp/vemra-content-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Reads the file as raw bytes. A file that can't be opened gives an empty string, not an error.
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir;
};

TEST_F(ContentFileOnDisk, FirstStartCreatesTheDirectoriesAndTheNextLoadsTheFile) {
  // The doubled slash checks that creating the directories one by one copes with an empty path
  // component.
  const std::string path = dir + "/a/b//content.json";
  auto first = openMemoryStore(twoArticles(), path);
  ASSERT_TRUE(first.has_value()) << first.error().message;
  ASSERT_TRUE(std::filesystem::is_directory(dir + "/a/b"));
  const std::string text = slurp(path);
  EXPECT_THAT(text, HasSubstr("\"shell-tips\""));
  EXPECT_THAT(text, Not(HasSubstr("\"history\"")));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask can't be read without setting it, so it is set to 0 and put back at once. It belongs
  // to the whole process, so a file created by another thread in between would get wider
  // permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The file gets the permissions of an ordinary new file: with a mask of 022 that is 0644, with
  // 077 it is 0600.
  EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);

  auto second = openMemoryStore({}, path);
  ASSERT_TRUE(second.has_value()) << second.error().message;
  auto newest = findArticle(*(*second)->snapshot(), "shell-tips");
  ASSERT_TRUE(newest.has_value());
  // Seeded second, the article stood first in the file, and the position in the file gives the new
  // id.
  EXPECT_EQ(newest->id, 1u);
  EXPECT_EQ(newest->author, "zadu");
}

TEST_F(ContentFileOnDisk, ErrorsOfTheFileSystemPassThroughUnchanged) {
  const std::string blocker = dir + "/plain-file";
  // An ordinary file where a directory is needed, so creating the path must fail at exactly this
  // component.
  std::ofstream(blocker) << "x";
  auto blocked = openMemoryStore(twoArticles(), blocker + "/content.json");
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error().message, "mkdir " + blocker + ": not a directory");

  // Here the path is the directory itself. The read error must be reported and not taken for a
  // missing file, which would start the store from the seed.
  auto unreadable = openMemoryStore(twoArticles(), dir);
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().message, "read " + dir + ": is a directory");
}

}  // namespace
}  // namespace vemra
