// A purge in the memory store with a content file: the slug's article and every revision of it
// leave the file and the journal, the journal's positions go on from the shorter history across a
// crash, and a refused or failed purge changes nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "content/content_file.hpp"
#include "content/content_journal.hpp"
#include "content/content_rules.hpp"
#include "store/memory_store.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"

namespace vemra {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace vemra::testing;

constexpr const char* kFile = "data/content.json";
const std::string kJournal = content::journalPathOf(kFile);
const Actor kEditor("gopher", true);

std::vector<Content> seed() {
  return {article({.slug = "a0"}), article({.slug = "a1", .updatedHours = -1}),
          article({.slug = "a2", .updatedHours = -2})};
}

// Saves of every slug, a0's first: its revisions come before the others in the history.
void saveEach(MemoryStore& store) {
  ASSERT_TRUE(store.update(titled(store, "a0", "one"), {}, nullptr));
  ASSERT_TRUE(store.update(titled(store, "a1", "two"), {}, nullptr));
  ASSERT_TRUE(store.update(titled(store, "a0", "three"), {}, nullptr));
  ASSERT_TRUE(store.remove("a2", {}, nullptr));
}

// The slug of every revision the content file holds, oldest first.
std::vector<std::string> historySlugs(const MemoryFileSystem& fs) {
  std::vector<std::string> slugs;
  const StoredFile file = decodeContentFile(fs.files.at(kFile)).value();
  for (const ContentRevision& r : file.history) {
    slugs.push_back(content::decodeSnapshot(r.snapshot).value().slug);
  }
  return slugs;
}

TEST(ContentPurge, TheSlugLeavesTheFileAndTheJournalAndLaterSavesSurviveACrash) {
  MemoryFileSystem fs;
  auto store = openMemoryStore(seed(), kFile, fs).value();
  saveEach(*store);
  ASSERT_FALSE(fs.files.at(kJournal).empty());

  ASSERT_TRUE(store->purge("a0", kEditor));
  EXPECT_EQ(fs.files.at(kJournal), "");
  EXPECT_THAT(historySlugs(fs), ::testing::ElementsAre("a1", "a2"));
  EXPECT_THAT(fs.files.at(kFile), Not(HasSubstr("a0")));
  EXPECT_EQ(store->revisions("a0", 10, 0).error().message, "content not found");
  EXPECT_EQ(store->copy().value().history.size(), 2u);

  // The next save's record follows the shorter history; a crash before any rewrite keeps it.
  ASSERT_TRUE(store->update(titled(*store, "a1", "after"), {}, nullptr));
  EXPECT_THAT(fs.files.at(kJournal), ::testing::StartsWith(R"({"position":2,)"));
  const MemoryFileSystem::Files left = fs.snapshotFiles();
  store.reset();
  fs.files = left;

  auto restarted = openMemoryStore({}, kFile, fs).value();
  EXPECT_EQ(restarted->snapshot()->find("a0"), nullptr);
  EXPECT_EQ(restarted->snapshot()->find("a1")->title, "after");
  EXPECT_EQ(restarted->revisions("a1", 10, 0)->size(), 2u);
  EXPECT_FALSE(restarted->revisions("a0", 10, 0));
  // A purge after the restart, whose replayed record the file does not hold yet.
  ASSERT_TRUE(restarted->purge("a2", kEditor));
  EXPECT_EQ(fs.files.at(kJournal), "");
  EXPECT_THAT(historySlugs(fs), ::testing::ElementsAre("a1", "a1"));
  // The slug is free again, with a history of its own from 1.
  ASSERT_TRUE(restarted->create(article({.slug = "a0"}), {}));
  EXPECT_EQ(restarted->revisions("a0", 10, 0)->front().number, 1u);
}

TEST(ContentPurge, ARetiredArticleAndOneWithoutAFileArePurgedAlike) {
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "with a file" : "in memory only");
    MemoryFileSystem fs;
    auto store = openMemoryStore(seed(), withFile ? kFile : "", fs).value();
    saveEach(*store);
    ASSERT_TRUE(store->purge("a2", kEditor));
    EXPECT_FALSE(store->revisions("a2", 10, 0));
    EXPECT_EQ(store->restore("a2", kEditor).error().message, "content not found");
    ASSERT_TRUE(store->purge("a1", kEditor));
    EXPECT_EQ(store->snapshot()->items().size(), 1u);
    EXPECT_EQ(store->copy().value().history.size(), 2u);
    if (withFile) {
      EXPECT_THAT(historySlugs(fs), ::testing::ElementsAre("a0", "a0"));
    }
  }
}

TEST(ContentPurge, ARefusedOrFailedPurgeChangesNothing) {
  struct Case {
    const char* name;
    const char* slug;
    Actor actor;
    int failWrites;
    ErrorKind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"anyone but an editor", "a0", Actor("zadu"), 0, ErrorKind::NotAllowed,
       std::string(content::kNotOwner)},
      {"a write without identity", "a0", Actor(), 0, ErrorKind::NotAllowed,
       std::string(content::kNotOwner)},
      {"before the slug is told", "zz", Actor("zadu"), 0, ErrorKind::NotAllowed,
       std::string(content::kNotOwner)},
      {"an unknown slug", "zz", kEditor, 0, ErrorKind::NotFound, "content not found"},
      {"no slug", "Not A Slug!", kEditor, 0, ErrorKind::BadInput, "invalid slug"},
      {"a full disk", "a0", kEditor, 1, ErrorKind::StorageFailure, "no space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    auto store = openMemoryStore(seed(), kFile, fs).value();
    saveEach(*store);
    // The journal is cut first: what is left to change is the purge's own write.
    ASSERT_TRUE(store->writeContentFile());
    const MemoryFileSystem::Files before = fs.snapshotFiles();
    fs.failWrites = c.failWrites;
    const Status purged = store->purge(c.slug, c.actor);
    ASSERT_FALSE(purged);
    EXPECT_EQ(purged.error().kind, c.kind);
    EXPECT_THAT(purged.error().message, HasSubstr(c.message));
    EXPECT_EQ(store->revisions("a0", 10, 0)->size(), 2u);
    EXPECT_EQ(store->snapshot()->find("a0")->title, "three");
    EXPECT_EQ(store->copy().value().history.size(), 4u);
    if (c.failWrites == 0) {
      EXPECT_EQ(fs.snapshotFiles(), before);
    }
    // Writes go on after it.
    ASSERT_TRUE(store->update(titled(*store, "a1", "later"), {}, nullptr));
  }
}

// Saves that arrive while a purge is under way wait for it and lose nothing: each is in the journal
// at its place in the shorter history, so that a crash right after them keeps every one.
TEST(ContentPurge, SavesDuringAPurgeFollowItAndSurviveACrash) {
  MemoryFileSystem fs;
  auto store = openMemoryStore(seed(), kFile, fs).value();
  saveEach(*store);
  constexpr int kSaves = 40;
  std::thread saver([&] {
    for (int i = 0; i < kSaves; ++i) {
      ASSERT_TRUE(store->update(titled(*store, "a1", "save " + std::to_string(i)), {}, nullptr));
    }
  });
  ASSERT_TRUE(store->purge("a0", kEditor));
  saver.join();
  const MemoryFileSystem::Files left = fs.snapshotFiles();
  store.reset();
  fs.files = left;

  auto restarted = openMemoryStore({}, kFile, fs).value();
  EXPECT_EQ(restarted->snapshot()->find("a0"), nullptr);
  EXPECT_EQ(restarted->snapshot()->find("a1")->title, "save " + std::to_string(kSaves - 1));
  EXPECT_EQ(restarted->revisions("a1", 100, 0)->size(), 1u + kSaves);
  EXPECT_EQ(restarted->copy().value().history.size(), 2u + kSaves);
}

}  // namespace
}  // namespace vemra
