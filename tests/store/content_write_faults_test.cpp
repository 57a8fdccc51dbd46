// A failed allocation on the way of a change into the content file, wherever it strikes: the
// write ends and answers, the next save works, and the file then holds every change the store
// kept, each exactly once. Allocations fail on demand through this executable's own operator new.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <new>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "content/content_file.hpp"
#include "content/content_query.hpp"
#include "store/memory_store.hpp"
#include "store/revision_index.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"

namespace {

// How many allocations of this thread are still to succeed before one fails; 0: none fails.
thread_local long allocationsBeforeFailure = 0;
thread_local bool allocationFailed = false;

void* allocate(std::size_t size) {
  if (allocationsBeforeFailure > 0 && --allocationsBeforeFailure == 0) {
    allocationFailed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocateOrNull(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vemra {
namespace {

using namespace std::chrono_literals;
using namespace vemra::testing;

constexpr const char* kFile = "data/content.json";

std::vector<Content> seed() {
  return {article({.slug = "a0"}), article({.slug = "a1", .updatedHours = -1}),
          article({.slug = "a2", .updatedHours = -2})};
}

// The save after the fault, on a thread of its own: a store whose writes wedged never answers it,
// and cannot be torn down either.
Result<Content> saveAfterTheFault(MemoryStore& store, Content c) {
  std::packaged_task<Result<Content>()> save([&store, c] { return store.update(c, {}, nullptr); });
  auto answer = save.get_future();
  std::thread saver(std::move(save));
  if (answer.wait_for(5s) != std::future_status::ready) {
    ADD_FAILURE() << "the save after the fault never returned: the store's writes are wedged";
    std::fflush(stdout);
    std::_Exit(1);
  }
  saver.join();
  return answer.get();
}

// Every article without its id (a load numbers them afresh), in store order.
std::vector<std::string> articlesOf(std::vector<Content> items) {
  std::vector<std::string> out;
  for (Content& c : items) {
    c.id = 0;
    if (c.badges && c.badges->empty()) c.badges.reset();
    out.push_back(compactJson(c));
  }
  return out;
}

// One revision as a history page shows it.
struct Listed {
  std::string slug, operation, title;
  bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& r, std::ostream* out) {
  *out << r.operation << " " << r.slug << " \"" << r.title << "\"";
}

// The file must hold exactly what the store holds once it is rewritten: its articles, and its
// history revision for revision as the store lists it; and so must a store restarted from the
// journal before that. Returns the file's history.
std::vector<Listed> expectFileHoldsTheStore(MemoryFileSystem& fs, MemoryStore& store) {
  const auto listedArticles = [](const MemoryStore& s) {
    return articlesOf(vemra::testing::listed(s, 100, 0, "", "", {}).value());
  };
  {
    const auto restarted = openMemoryStore({}, kFile, fs);
    EXPECT_TRUE(restarted) << restarted.error().message;
    if (restarted) {
      EXPECT_EQ(listedArticles(**restarted), listedArticles(store)) << "restarted";
    }
  }
  const Status rewritten = store.writeContentFile();
  EXPECT_TRUE(rewritten) << rewritten.error().message;
  const auto file = decodeContentFile(fs.files.at(kFile));
  EXPECT_TRUE(file) << file.error().message;
  if (!file) return {};
  EXPECT_EQ(articlesOf(file->articles), listedArticles(store));
  std::vector<Listed> history;
  std::set<std::string> slugs;
  for (const ContentRevision& r : file->history) {
    const auto snapshot = decodeSnapshot(r.snapshot);
    EXPECT_TRUE(snapshot) << r.snapshot;
    if (!snapshot) continue;
    history.push_back({snapshot->slug, r.operation, snapshot->title});
    slugs.insert(snapshot->slug);
  }
  for (const std::string& slug : slugs) {
    std::vector<Listed> inFile, listed;
    for (const Listed& r : history) {
      if (r.slug == slug) inFile.push_back(r);
    }
    const std::vector<RevisionSummary> page = store.revisions(slug, 100, 0).value();
    for (const RevisionSummary& s : page) {
      listed.insert(listed.begin(), {slug, s.operation, s.title});
    }
    EXPECT_EQ(listed, inFile) << slug;
  }
  const std::string journal = std::string(kFile) + ".journal";
  std::set<std::string> files;
  for (const auto& [path, bytes] : fs.files) files.insert(path);
  EXPECT_EQ(files, (std::set<std::string>{kFile, journal}))
      << "a temporary sibling was left behind";
  EXPECT_EQ(fs.files[journal], "") << "the rewritten file's changes are still in the journal";
  return history;
}

// The changes that a fault may strike, each with how to tell that the store kept it.
struct Change {
  const char* name;
  std::function<void(MemoryStore&)> make;
  std::function<bool(const MemoryStore&)> kept;
  Listed revision;
};

const Change kChanges[] = {
    {"update",
     [](MemoryStore& s) { (void)s.update(titled(s, "a0", "changed"), {}, nullptr); },
     [](const MemoryStore& s) { return findArticle(*s.snapshot(), "a0")->title == "changed"; },
     {"a0", "updated", "changed"}},
    {"create",
     [](MemoryStore& s) {
       Content c = article({.slug = ""});
       c.title = "Created";
       (void)s.create(c, "zadu");
     },
     [](const MemoryStore& s) { return findArticle(*s.snapshot(), "created").has_value(); },
     {"created", "created", "Created"}},
    {"delete",
     [](MemoryStore& s) { (void)s.remove("a1", "", nullptr); },
     [](const MemoryStore& s) { return !findArticle(*s.snapshot(), "a1").has_value(); },
     {"a1", "deleted", "Title of a1"}},
};

// What the file must hold after the fault and the save that follows it: the change when the
// store kept it, then the save.
void expectKeptOnceThenTheSave(MemoryFileSystem& fs, MemoryStore& store, const Change& change) {
  std::vector<Listed> expected;
  if (change.kept(store)) expected.push_back(change.revision);
  expected.push_back({"a2", "updated", "after"});
  EXPECT_EQ(expectFileHoldsTheStore(fs, store), expected);
}

TEST(ContentWriteFaults, EveryFailedAllocationOfAChangeLeavesTheNextSaveWorkingAndNothingLost) {
  for (const Change& change : kChanges) {
    long struck = 0;
    for (long nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(change.name) + ", allocation " + std::to_string(nth) + " fails");
      MemoryFileSystem fs;
      std::shared_ptr<MemoryStore> store = openMemoryStore(seed(), kFile, fs).value();
      allocationFailed = false;
      allocationsBeforeFailure = nth;
      try {
        change.make(*store);
      } catch (const std::bad_alloc&) {
      }
      allocationsBeforeFailure = 0;
      if (!allocationFailed) break;  // every allocation of the change has failed once
      ++struck;

      const auto saved = saveAfterTheFault(*store, titled(*store, "a2", "after"));
      ASSERT_TRUE(saved) << saved.error().message;
      expectKeptOnceThenTheSave(fs, *store, change);
    }
    // The change allocates: anything less would mean the fault never reached the write.
    EXPECT_GT(struck, 20) << change.name;
  }
}

// A start that runs out of memory wherever it does (reading the file or the journal, replaying,
// indexing) answers one clear error, and loses nothing for a start with more.
TEST(ContentWriteFaults, EveryFailedAllocationOfAStartAnswersAClearError) {
  MemoryFileSystem fs;
  {
    auto store = openMemoryStore(seed(), kFile, fs).value();
    ASSERT_TRUE(store->update(titled(*store, "a0", "saved"), {}, nullptr));
    ASSERT_TRUE(store->writeContentFile());
    ASSERT_TRUE(store->update(titled(*store, "a1", "journaled"), {}, nullptr));
    const MemoryFileSystem::Files left = fs.snapshotFiles();
    store.reset();
    fs.files = left;  // as a kill leaves them: the last save in the journal alone
  }
  const MemoryFileSystem::Files before = fs.snapshotFiles();
  long struck = 0;
  for (long nth = 1;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " fails");
    fs.files = before;         // a start that succeeded rewrote them when its store went
    std::string path = kFile;  // made before the count starts: the start's own allocations fail
    allocationFailed = false;
    allocationsBeforeFailure = nth;
    auto opened = openMemoryStore({}, std::move(path), fs);
    allocationsBeforeFailure = 0;
    if (!allocationFailed) {
      ASSERT_TRUE(opened) << opened.error().message;
      EXPECT_EQ(findArticle(*(*opened)->snapshot(), "a1")->title, "journaled");
      break;
    }
    ++struck;
    if (opened) {
      // A failure the library works around (a sort's spare buffer): the start is whole.
      EXPECT_EQ(findArticle(*(*opened)->snapshot(), "a1")->title, "journaled");
      continue;
    }
    EXPECT_EQ(opened.error().message,
              "not enough memory to load the content file " + std::string(kFile));
    // Nothing was lost on the way: a start with the memory it needs finds every save.
    const auto again = openMemoryStore({}, kFile, fs);
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(findArticle(*(*again)->snapshot(), "a1")->title, "journaled");
  }
  EXPECT_GT(struck, 20);
}

// A file system whose step `failing` throws a failed allocation, once.
class ThrowingFileSystem : public MemoryFileSystem {
 public:
  std::string failing;

  Status createDirectories(const std::string& path, unsigned mode) override {
    strike("createDirectories");
    return MemoryFileSystem::createDirectories(path, mode);
  }
  Status createFile(const std::string& path, unsigned mode) override {
    strike("createFile");
    return MemoryFileSystem::createFile(path, mode);
  }
  Status writePieces(const std::string& path, std::span<const std::string_view> pieces) override {
    strike("writePieces");
    return MemoryFileSystem::writePieces(path, pieces);
  }
  Status appendFile(const std::string& path, std::string_view bytes) override {
    strike("appendFile");
    return MemoryFileSystem::appendFile(path, bytes);
  }
  Status syncFile(const std::string& path) override {
    strike("syncFile");
    return MemoryFileSystem::syncFile(path);
  }
  Status rename(const std::string& from, const std::string& to) override {
    strike("rename");
    return MemoryFileSystem::rename(from, to);
  }
  Status syncDirectory(const std::string& path) override {
    strike("syncDirectory");
    return MemoryFileSystem::syncDirectory(path);
  }

 private:
  void strike(std::string_view step) {
    if (step != failing) return;
    failing.clear();
    throw std::bad_alloc();
  }
};

// A save's append and sync, the replacement of a journal that a failed append may have torn, and
// the content file's rewrite: a failed allocation in any of their steps fails that save (or that
// rewrite) alone.
TEST(ContentWriteFaults, AFailedAllocationInAnyStepOfTheFileWriteFailsThatSaveAlone) {
  enum class Phase { Append, Replace, Rewrite };
  const struct {
    const char* step;
    Phase phase;
  } cases[] = {
      {"appendFile", Phase::Append},
      {"syncFile", Phase::Append},
      {"createDirectories", Phase::Replace},
      {"createFile", Phase::Replace},
      {"writePieces", Phase::Replace},
      {"syncFile", Phase::Replace},
      {"rename", Phase::Replace},
      {"syncDirectory", Phase::Replace},
      {"createDirectories", Phase::Rewrite},
      {"createFile", Phase::Rewrite},
      {"writePieces", Phase::Rewrite},
      {"syncFile", Phase::Rewrite},
      {"rename", Phase::Rewrite},
      {"syncDirectory", Phase::Rewrite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " in phase " + std::to_string(static_cast<int>(c.phase)));
    ThrowingFileSystem fs;
    std::shared_ptr<MemoryStore> store = openMemoryStore(seed(), kFile, fs).value();
    if (c.phase == Phase::Replace) {
      fs.failWrites = 1;  // the append fails: the next save replaces the journal whole
      ASSERT_FALSE(store->update(titled(*store, "a1", "torn"), {}, nullptr));
    }
    if (c.phase == Phase::Rewrite) {
      ASSERT_TRUE(store->update(titled(*store, "a0", "changed"), {}, nullptr));
      fs.failing = c.step;
      EXPECT_FALSE(store->writeContentFile());
    } else {
      fs.failing = c.step;
      EXPECT_THROW((void)store->update(titled(*store, "a0", "changed"), {}, nullptr),
                   std::bad_alloc);
    }
    EXPECT_TRUE(fs.failing.empty()) << "the step never ran";
    // As after any failed write: the change is in effect, and the next write holds it.
    EXPECT_EQ(findArticle(*store->snapshot(), "a0")->title, "changed");

    const auto saved = saveAfterTheFault(*store, titled(*store, "a2", "after"));
    ASSERT_TRUE(saved) << saved.error().message;
    std::vector<Listed> expected{{"a0", "updated", "changed"}, {"a2", "updated", "after"}};
    if (c.phase == Phase::Replace) expected.insert(expected.begin(), {"a1", "updated", "torn"});
    EXPECT_EQ(expectFileHoldsTheStore(fs, *store), expected);
  }
}

}  // namespace
}  // namespace vemra
