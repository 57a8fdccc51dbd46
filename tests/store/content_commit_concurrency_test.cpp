// Group commit: updates that arrive while the content file is being written wait for the next
// write and share it. Each gets its answer only once a write holding it was attempted, all of a
// batch get that write's error (or what it threw), and the changes of a failed batch stay visible
// and reach the file with the next write.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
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

using namespace vemra::testing;

constexpr const char* kFile = "data/content.json";
constexpr int kQueued = 4;

// Holds every journal append at its start until released; counts the appends that began, and
// makes the one numbered `failing` (from 1) fail, or throw a failed allocation once released.
class WriteGate {
 public:
  enum class Failure { Fails, Throws };

  void arm(MemoryFileSystem& fs, int failing = 0, Failure how = Failure::Fails) {
    fs.beforeAppend = [this, &fs, failing, how] {
      std::unique_lock lock(mu_);
      const bool failure = ++begun_ == failing;
      if (failure && how == Failure::Fails) fs.failWrites = 1;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
      if (failure && how == Failure::Throws) throw std::bad_alloc();
    };
  }
  void waitForWrites(int count) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return begun_ >= count; });
  }
  void open() {
    const std::lock_guard lock(mu_);
    open_ = true;
    changed_.notify_all();
  }
  int begun() {
    const std::lock_guard lock(mu_);
    return begun_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int begun_ = 0;
  bool open_ = false;
};

std::vector<Content> seed() {
  std::vector<Content> articles;
  for (int i = 0; i <= kQueued + 1; ++i) {
    articles.push_back(article({.slug = "a" + std::to_string(i), .updatedHours = -i}));
  }
  return articles;
}

std::set<std::string> titlesIn(const std::string& file) {
  std::set<std::string> titles;
  const auto decoded = decodeContentFile(file);
  for (const Content& c : decoded.value().articles) titles.insert(c.title);
  return titles;
}

// A store on a file in memory whose writes pass the gate, armed once the seed was written.
class GroupCommit : public ::testing::Test {
 protected:
  MemoryFileSystem fs;
  std::shared_ptr<MemoryStore> owned = openMemoryStore(seed(), kFile, fs).value();
  MemoryStore& store = *owned;
  WriteGate gate;

  // The content file a restart would write now: the files as they are, the journal replayed.
  std::string restartedFile() {
    MemoryFileSystem copy;
    copy.files = fs.snapshotFiles();
    const auto restarted = openMemoryStore({}, kFile, copy);
    EXPECT_TRUE(restarted) << restarted.error().message;
    if (!restarted) return {};
    EXPECT_TRUE((*restarted)->writeContentFile());
    return copy.files.at(kFile);
  }
};

TEST_F(GroupCommit, AFailedWriteFailsItsWholeBatchAndTheNextWriteHoldsIt) {
  gate.arm(fs, 2);

  // The first update's write is held; the next ones arrive meanwhile and form one batch, whose
  // write fails.
  Result<Content> first = fail("not run");
  std::thread leader([&] { first = store.update(titled(store, "a0", "first"), {}, nullptr); });
  gate.waitForWrites(1);
  std::vector<Result<Content>> queued(kQueued, fail("not run"));
  std::vector<std::thread> editors;
  for (int i = 0; i < kQueued; ++i) {
    const std::string slug = "a" + std::to_string(i + 1);
    editors.emplace_back(
        [&, i, slug] { queued[i] = store.update(titled(store, slug, "q" + slug), {}, nullptr); });
  }
  // Applied, but not visible: their write has not been attempted.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(findArticle(*store.snapshot(), "a1")->title, "Title of a1");
  EXPECT_EQ(findArticle(*store.snapshot(), "a0")->title, "Title of a0");
  gate.open();
  leader.join();
  for (std::thread& t : editors) t.join();

  ASSERT_TRUE(first) << first.error().message;
  // One append for the first update, one for the whole batch.
  EXPECT_EQ(gate.begun(), 2);
  for (int i = 0; i < kQueued; ++i) {
    SCOPED_TRACE(i + 1);
    ASSERT_FALSE(queued[i]);
    // One append failed for the whole batch: every update of it gets that append's error.
    EXPECT_THAT(
        queued[i].error().message,
        ::testing::MatchesRegex("write data/content\\.json\\.journal: no space left on device"));
    EXPECT_EQ(queued[i].error().message, queued[0].error().message);
    EXPECT_EQ(queued[i].error().kind, ErrorKind::StorageFailure);
    EXPECT_EQ(findArticle(*store.snapshot(), "a" + std::to_string(i + 1))->title,
              "qa" + std::to_string(i + 1));
  }
  EXPECT_THAT(titlesIn(restartedFile()), ::testing::Contains("first"));
  // The content file is as it was; of the failed append, a restart may find whole records (their
  // changes are in effect all the same), never the torn one.
  EXPECT_THAT(titlesIn(fs.snapshotFiles().at(kFile)), ::testing::Not(::testing::Contains("first")));
  const std::set<std::string> restarted = titlesIn(restartedFile());
  EXPECT_LT(std::count_if(restarted.begin(), restarted.end(),
                          [](const std::string& title) { return title.starts_with("qa"); }),
            kQueued)
      << "the torn record of the batch was replayed";

  ASSERT_TRUE(store.update(titled(store, "a5", "after"), {}, nullptr));
  const auto file = decodeContentFile(restartedFile()).value();
  EXPECT_THAT(titlesIn(restartedFile()),
              ::testing::IsSupersetOf({"first", "qa1", "qa2", "qa3", "qa4", "after"}));
  // One revision per update, in the order they were applied: the first, the batch, the last.
  ASSERT_EQ(file.history.size(), kQueued + 2u);
  EXPECT_THAT(file.history.front().snapshot, ::testing::HasSubstr("\"title\":\"first\""));
  EXPECT_THAT(file.history.back().snapshot, ::testing::HasSubstr("\"title\":\"after\""));
}

TEST_F(GroupCommit, AWriteThatThrowsAnswersItsWholeBatchWithItAndTheNextWriteHoldsIt) {
  gate.arm(fs, 2, WriteGate::Failure::Throws);

  Result<Content> first = fail("not run");
  std::thread leader([&] { first = store.update(titled(store, "a0", "first"), {}, nullptr); });
  gate.waitForWrites(1);
  std::vector<int> threw(kQueued, 0);
  std::vector<std::thread> editors;
  for (int i = 0; i < kQueued; ++i) {
    const std::string slug = "a" + std::to_string(i + 1);
    editors.emplace_back([&, i, slug] {
      try {
        (void)store.update(titled(store, slug, "q" + slug), {}, nullptr);
      } catch (const std::bad_alloc&) {
        threw[i] = 1;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // they join the next batch
  gate.open();
  leader.join();
  for (std::thread& t : editors) t.join();

  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(gate.begun(), 2);
  // Every update of the batch is answered with what its write threw, and stays in effect.
  EXPECT_EQ(threw, std::vector<int>(kQueued, 1));
  EXPECT_EQ(findArticle(*store.snapshot(), "a4")->title, "qa4");

  ASSERT_TRUE(store.update(titled(store, "a5", "after"), {}, nullptr));
  EXPECT_THAT(titlesIn(restartedFile()),
              ::testing::IsSupersetOf({"first", "qa1", "qa2", "qa3", "qa4", "after"}));
  EXPECT_EQ(decodeContentFile(restartedFile()).value().history.size(), kQueued + 2u);
  EXPECT_EQ(fs.snapshotFiles().size(), 2u) << "a temporary sibling was left behind";
}

// Refused updates neither join a batch nor wait for a write.
TEST_F(GroupCommit, RefusalsAnswerAtOnceWhileAWriteIsHeld) {
  gate.arm(fs);
  std::thread leader([&] { EXPECT_TRUE(store.update(titled(store, "a0", "held"), {}, nullptr)); });
  gate.waitForWrites(1);
  Content missing = titled(store, "a1", "x");
  missing.slug = "missing";
  EXPECT_EQ(store.update(missing, {}, nullptr).error().message, "content not found");
  EXPECT_EQ(store.update(titled(store, "a1", " "), {}, nullptr).error().message, "invalid content");
  EXPECT_EQ(store.update(titled(store, "a1", "x"), "tux", nullptr).error().message,
            "you can only edit your own content");
  gate.open();
  leader.join();
  EXPECT_EQ(gate.begun(), 1);
  EXPECT_EQ(decodeContentFile(restartedFile()).value().history.size(), 1u);
}

}  // namespace
}  // namespace vemra
