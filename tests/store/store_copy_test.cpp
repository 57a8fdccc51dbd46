// A copy of the whole store: the visible state with exactly the revisions that led to it, a
// retired article's included, oldest first.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "content/content_query.hpp"
#include "store/memory_store.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

using namespace vemra::testing;

std::vector<std::string> operations(const StoreCopy& copy) {
  std::vector<std::string> out;
  for (const ContentRevision& r : copy.history) out.push_back(r.operation);
  return out;
}

TEST(StoreCopy, HoldsTheStateAndEveryRevisionThatLedToIt) {
  auto built = openMemoryStore({article({.slug = "alpha", .author = "zadu"})}, "");
  ASSERT_TRUE(built) << built.error().message;
  MemoryStore& store = **built;
  EXPECT_TRUE(store.copy()->history.empty());

  Content changed = findArticle(*store.snapshot(), "alpha").value();
  changed.title = "Alpha 2";
  ASSERT_TRUE(store.update(changed, "zadu", nullptr));
  ASSERT_TRUE(store.create(article({.slug = "beta"}), "tux"));
  ASSERT_TRUE(store.remove("beta", "tux", nullptr));
  ASSERT_FALSE(store.update(changed, "tux", nullptr));  // refused: no revision

  const auto copy = store.copy();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->state, store.snapshot());
  EXPECT_EQ(operations(*copy), (std::vector<std::string>{"updated", "created", "deleted"}));
  EXPECT_NE(copy->history[2].snapshot.find("\"slug\":\"beta\""), std::string::npos);
}

// A store started from its content file holds the file's revisions as the file encodes them; the
// copy still gives each one whole.
TEST(StoreCopy, GivesTheSnapshotsOfRevisionsReadFromTheContentFile) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vemra-store-copy-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "content.json").string();
  {
    auto first = openMemoryStore({article({.slug = "alpha", .author = "zadu"})}, file);
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE((*first)->create(article({.slug = "beta"}), "tux"));
    ASSERT_TRUE((*first)->writeContentFile());
  }
  auto reopened = openMemoryStore({}, file);
  ASSERT_TRUE(reopened) << reopened.error().message;
  const auto copy = (*reopened)->copy();
  ASSERT_TRUE(copy) << copy.error().message;
  ASSERT_EQ(operations(*copy), (std::vector<std::string>{"created"}));
  EXPECT_NE(copy->history[0].snapshot.find("\"slug\":\"beta\""), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vemra
