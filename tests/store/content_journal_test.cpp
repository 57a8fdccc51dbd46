// The content file's journal: each save is one appended record, the file is rewritten apart and
// the journal then cut, and a start-up replays what the file lacks. A table of what a crash, a
// full disk or a hand-made file may leave behind, with the start each one makes.

#include "content/content_journal.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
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
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using namespace vemra::testing;

constexpr const char* kFile = "data/content.json";
const std::string kJournal = std::string(kFile) + ".journal";

std::vector<Content> seed() {
  return {article({.slug = "a0"}), article({.slug = "a1", .updatedHours = -1}),
          article({.slug = "a2", .updatedHours = -2})};
}

// Three saves, each its own record: two updates and a removal.
void saveThree(MemoryStore& store) {
  ASSERT_TRUE(store.update(titled(store, "a0", "one"), {}, nullptr));
  ASSERT_TRUE(store.update(titled(store, "a1", "two"), {}, nullptr));
  ASSERT_TRUE(store.remove("a2", {}, nullptr));
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  return lines;
}

// "slug title" of every article in store order.
std::vector<std::string> titlesOf(const MemoryStore& store) {
  std::vector<std::string> out;
  const std::vector<Content> articles = listed(store, 100, 0, "", "", {}).value();
  for (const Content& c : articles) {
    out.push_back(c.slug + " " + c.title);
  }
  return out;
}

TEST(ContentJournal, ASaveAppendsOneRecordAndTheRewriteCutsTheJournal) {
  MemoryFileSystem fs;
  auto store = openMemoryStore(seed(), kFile, fs).value();
  const std::string seeded = fs.files.at(kFile);
  EXPECT_EQ(fs.files.at(kJournal), "");
  saveThree(*store);
  // The file is not rewritten by a save; the journal holds the saves in order, one line each.
  EXPECT_EQ(fs.files.at(kFile), seeded);
  const std::vector<std::string> lines = linesOf(fs.files.at(kJournal));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0],
              StartsWith(R"({"position":0,"revision":{"contentId":1,"operation":"updated",)"));
  EXPECT_THAT(lines[0], HasSubstr(R"(\"title\":\"one\")"));
  EXPECT_THAT(lines[0], EndsWith("\"}}\n"));
  EXPECT_THAT(lines[2],
              HasSubstr(R"({"position":2,"revision":{"contentId":3,"operation":"deleted")"));

  ASSERT_TRUE(store->writeContentFile());
  EXPECT_EQ(fs.files.at(kJournal), "");
  const StoredFile file = decodeContentFile(fs.files.at(kFile)).value();
  EXPECT_EQ(file.history.size(), 3u);
  EXPECT_EQ(file.articles.size(), 2u);
  ASSERT_TRUE(store->update(titled(*store, "a1", "four"), {}, nullptr));
  EXPECT_THAT(fs.files.at(kJournal), HasSubstr(R"({"position":3,)"));
}

TEST(ContentJournal, TheStoreRewritesTheFileByItselfAndWhenItStops) {
  MemoryFileSystem fs;
  {
    auto store = openMemoryStore(seed(), kFile, fs).value();
    saveThree(*store);
    // Within about a second, with no one asking.
    for (int i = 0; i < 40 && !fs.readFile(kJournal).value().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(fs.readFile(kJournal).value(), "");
    ASSERT_TRUE(store->update(titled(*store, "a0", "last"), {}, nullptr));
  }
  EXPECT_EQ(fs.files.at(kJournal), "");
  EXPECT_THAT(fs.files.at(kFile), HasSubstr("\"title\": \"last\""));
}

// An export reads the file and its journal beside the server that owns them: it sees every saved
// change and writes neither, now or when it closes.
TEST(ContentJournal, AStoreOpenedToReadSeesTheJournalAndWritesNothing) {
  MemoryFileSystem owner;
  auto store = openMemoryStore(seed(), kFile, owner).value();
  saveThree(*store);
  // Taken before the owner's first rewrite, which waits a second after the start.
  MemoryFileSystem left;
  left.files = owner.files;
  ASSERT_FALSE(left.files.at(kJournal).empty());
  const auto before = left.files;
  {
    auto reader = openMemoryStoreToRead(kFile, left).value();
    EXPECT_THAT(titlesOf(*reader), ElementsAre("a0 one", "a1 two"));
    EXPECT_EQ(reader->copy().value().history.size(), 3u);
    ASSERT_TRUE(reader->update(titled(*reader, "a0", "not kept"), {}, nullptr));
  }
  EXPECT_EQ(left.files, before);
}

// What start-up makes of the journal a crash, a full disk or a hand left behind.
TEST(ContentJournal, EachJournalFaultHasItsOutcome) {
  const struct {
    const char* name;
    // Changes the files left by saveThree() before the restart.
    std::function<void(MemoryFileSystem&, const std::vector<std::string>& lines)> leave;
    std::string wantError;  // a pattern; empty: the restart succeeds with wantTitles
    std::vector<std::string> wantTitles{};
    std::size_t wantRevisions = 0;
  } cases[] = {
      {"every record whole",
       [](MemoryFileSystem&, const std::vector<std::string>&) {},
       "",
       {"a0 one", "a1 two"},
       3},
      {"a torn last record is dropped",
       [](MemoryFileSystem& fs, const std::vector<std::string>& lines) {
         fs.files[kJournal] = lines[0] + lines[1] + lines[2].substr(0, lines[2].size() / 2);
       },
       "",
       {"a0 one", "a1 two", "a2 Title of a2"},
       2},
      {"a last record without its line end is torn too",
       [](MemoryFileSystem& fs, const std::vector<std::string>& lines) {
         fs.files[kJournal] = lines[0] + lines[1] + lines[2].substr(0, lines[2].size() - 1);
       },
       "",
       {"a0 one", "a1 two", "a2 Title of a2"},
       2},
      {"a bad record in the middle stops the start",
       [](MemoryFileSystem& fs, const std::vector<std::string>& lines) {
         fs.files[kJournal] = lines[0] + "{\"position\":1,\"revision\":{\n" + lines[2];
       },
       R"(content journal data/content\.json\.journal: invalid record at offset [1-9][0-9]*)"},
      {"a record with a gap before it stops the start",
       [](MemoryFileSystem& fs, const std::vector<std::string>& lines) {
         fs.files[kJournal] = lines[0] + lines[2];
       },
       R"(content journal data/content\.json\.journal: record does not follow the content file )"
       R"(at offset [1-9][0-9]*)"},
      {"a record the file's articles do not allow stops the start",
       [](MemoryFileSystem& fs, const std::vector<std::string>& lines) {
         fs.files[kJournal] = lines[0] + lines[1] + lines[2] + lines[2];
         fs.files[kJournal].replace(fs.files[kJournal].rfind("\"position\":2"), 12,
                                    "\"position\":3");
       },
       R"(content journal data/content\.json\.journal: record does not fit the content file )"
       R"(at offset [1-9][0-9]*)"},
      {"a journal without a content file stops the start",
       [](MemoryFileSystem& fs, const std::vector<std::string>&) { fs.files.erase(kFile); },
       R"(content journal data/content\.json\.journal has changes but the content file )"
       R"(data/content\.json is missing)"},
      {"a journal older than the content file is skipped",
       [](MemoryFileSystem& fs, const std::vector<std::string>& lines) {
         // The file was rewritten after the saves and the crash came before the cut.
         auto store = openMemoryStore({}, kFile, fs).value();
         ASSERT_TRUE(store->writeContentFile());
         store.reset();
         fs.files[kJournal] = lines[0] + lines[1] + lines[2];
       },
       "",
       {"a0 one", "a1 two"},
       3},
      {"an empty journal without a content file starts from the seed",
       [](MemoryFileSystem& fs, const std::vector<std::string>&) {
         fs.files.erase(kFile);
         fs.files[kJournal] = "";
       },
       "",
       {"a0 Title of a0", "a1 Title of a1", "a2 Title of a2"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    {
      auto store = openMemoryStore(seed(), kFile, fs).value();
      saveThree(*store);
      // A crash: the files as they are, without the rewrite a clean stop makes.
      const MemoryFileSystem::Files left = fs.snapshotFiles();
      store.reset();
      fs.files = left;
    }
    c.leave(fs, linesOf(fs.files.at(kJournal)));
    ::testing::internal::CaptureStderr();
    auto restarted = openMemoryStore(seed(), kFile, fs);
    const std::string log = ::testing::internal::GetCapturedStderr();
    if (!c.wantError.empty()) {
      ASSERT_FALSE(restarted);
      EXPECT_THAT(restarted.error().message, MatchesRegex(c.wantError));
      continue;
    }
    ASSERT_TRUE(restarted) << restarted.error().message;
    EXPECT_EQ(titlesOf(**restarted), c.wantTitles);
    std::size_t revisions = 0;
    for (const char* slug : {"a0", "a1", "a2"})
      revisions += (*restarted)->revisions(slug, 100, 0)->size();
    EXPECT_EQ(revisions, c.wantRevisions);
    if (std::string(c.name).find("torn") != std::string::npos) {
      EXPECT_THAT(log,
                  MatchesRegex(".*VEMRA content journal data/content\\.json\\.journal: dropped "
                               "a torn last record at offset [1-9][0-9]*\n"));
      // Replaced at the start by its whole records, so that the next append follows a whole line.
      EXPECT_EQ(linesOf(fs.files.at(kJournal)).size(), 2u);
    } else {
      EXPECT_EQ(log, "");
    }
    // The next save goes on from the replayed history.
    ASSERT_TRUE((*restarted)->update(titled(**restarted, "a0", "after"), {}, nullptr));
    ASSERT_TRUE((*restarted)->writeContentFile());
    EXPECT_EQ(decodeContentFile(fs.files.at(kFile)).value().history.size(), c.wantRevisions + 1);
  }
}

// A full disk during an append fails that save alone; during a rewrite it fails nothing a reader
// or an editor sees. Either way a restart finds every change the store kept.
TEST(ContentJournal, AFullDiskLosesNothingTheStoreKept) {
  for (const bool duringRewrite : {false, true}) {
    SCOPED_TRACE(duringRewrite ? "during a rewrite" : "during an append");
    MemoryFileSystem fs;
    auto store = openMemoryStore(seed(), kFile, fs).value();
    ASSERT_TRUE(store->update(titled(*store, "a0", "one"), {}, nullptr));
    fs.failWrites = 1;
    if (duringRewrite) {
      EXPECT_THAT(store->writeContentFile().error().message, HasSubstr("no space left on device"));
    } else {
      const auto failed = store->update(titled(*store, "a1", "two"), {}, nullptr);
      ASSERT_FALSE(failed);
      EXPECT_EQ(failed.error().message, "write data/content.json.journal: no space left on device");
      // Half a record is on disk: the next save replaces the journal with whole ones.
      EXPECT_NE(fs.files.at(kJournal).back(), '\n');
    }
    ASSERT_TRUE(store->update(titled(*store, "a2", "three"), {}, nullptr));
    const std::vector<std::string> kept = titlesOf(*store);
    EXPECT_THAT(kept, ::testing::Contains(duringRewrite ? "a1 Title of a1" : "a1 two"));
    const MemoryFileSystem::Files left = fs.snapshotFiles();
    store.reset();
    fs.files = left;
    EXPECT_EQ(titlesOf(*openMemoryStore({}, kFile, fs).value()), kept);
  }
}

}  // namespace
}  // namespace vemra
