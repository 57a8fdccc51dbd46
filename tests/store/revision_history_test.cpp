// The store's revision history: numbered per article by the slug in each snapshot, paged newest
// first, kept with and without a content file, and numbered the same after a restart.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/content_query.hpp"
#include "store/memory_store.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

using testing::article;
using testing::MemoryFileSystem;

// Exercises the memory store's revision history through its public calls: updates go in, then
// pages and single revisions are read back and compared. The history starts empty and each slug
// counts its own revisions from 1, which the tests check for paging, refusals, restarts and failed
// writes. Tests that need a content file share an in-memory file system, so a second store can be
// opened on what the first one wrote. Pages are reduced to pairs of number and title, which makes
// order and numbering visible in one comparison.
constexpr const char* kFile = "/data/content.json";

std::vector<Content> twoArticles() {
  return {article({.slug = "alpha"}), article({.slug = "beta", .updatedHours = 1})};
}

// Only these four fields are set; the rest keep their defaults. The status "review" is what later
// checks look for in the recorded revisions.
Content edit(std::string slug, std::string title) {
  Content c;
  c.slug = std::move(slug);
  c.title = std::move(title);
  c.body = "Body";
  c.status = "review";
  return c;
}

// Numbers and titles of a page, newest first.
std::vector<std::pair<std::uint64_t, std::string>> numbered(
    const std::vector<RevisionSummary>& page) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  for (const RevisionSummary& s : page) out.emplace_back(s.number, s.title);
  return out;
}

TEST(RevisionHistory, PagesNewestFirstWithTheListsClamping) {
  auto store = openMemoryStore(twoArticles(), "").value();
  // Leaves alpha with revisions 1 to 5, titled a1 to a5, so a number and its title can be checked
  // against each other.
  for (int i = 1; i <= 5; ++i)
    ASSERT_TRUE(store->update(edit("alpha", "a" + std::to_string(i)), {}, nullptr));
  ASSERT_TRUE(store->update(edit("beta", "b1"), {}, nullptr));

  using Page = std::vector<std::pair<std::uint64_t, std::string>>;
  // The offset counts from the newest revision: limit 2 and offset 2 skip 5 and 4 and give 3 and
  // 2. An offset at or past the end, here 5 or 9, gives an empty page and not an error.
  const struct {
    std::int64_t limit, offset;
    Page expected;
  } cases[] = {
      {2, 0, {{5, "a5"}, {4, "a4"}}},
      {2, 2, {{3, "a3"}, {2, "a2"}}},
      {2, 4, {{1, "a1"}}},
      {2, 5, {}},
      {2, 9, {}},
      {0, 0, {{5, "a5"}, {4, "a4"}, {3, "a3"}, {2, "a2"}, {1, "a1"}}},  // 20
      {1, -3, {{5, "a5"}}},                                             // offset 0
  };
  for (const auto& c : cases) {
    const auto page = store->revisions("alpha", c.limit, c.offset);
    ASSERT_TRUE(page) << c.limit << "," << c.offset;
    EXPECT_EQ(numbered(*page), c.expected) << c.limit << "," << c.offset;
  }
  // The slug is matched despite its spaces and capitals. Beta's only revision is number 1 although
  // five updates of alpha came before it, because numbering is per article.
  const auto beta = store->revisions(" BETA ", 20, 0).value();
  ASSERT_EQ(beta.size(), 1u);
  EXPECT_EQ(beta[0].number, 1u);
  EXPECT_EQ(beta[0].operation, "updated");
  EXPECT_EQ(beta[0].status, "review");
  // The revision carries the same time as the article state it produced.
  EXPECT_EQ(beta[0].createdAt, findArticle(*store->snapshot(), "beta")->updatedAt);
}

TEST(RevisionHistory, RevisionIsTheArticleAsSaved) {
  auto store = openMemoryStore(twoArticles(), "").value();
  Content first = edit("alpha", "First");
  first.badges = std::vector<std::string>{};
  ASSERT_TRUE(store->update(first, {}, nullptr));
  ASSERT_TRUE(store->update(edit("alpha", "Second"), {}, nullptr));

  // Read after a second update, so this shows that a later save leaves the earlier revision's
  // content as it was.
  const auto revision = store->revision("alpha", 1);
  ASSERT_TRUE(revision);
  EXPECT_EQ(revision->number, 1u);
  EXPECT_EQ(revision->article.title, "First");
  EXPECT_EQ(revision->article.slug, "alpha");
  EXPECT_EQ(revision->article.status, "review");
  EXPECT_EQ(revision->createdAt, revision->article.updatedAt);
  EXPECT_EQ(store->revision("alpha", 2)->article.title, "Second");
}

TEST(RevisionHistory, UnknownArticlesAndRevisions) {
  auto store = openMemoryStore(twoArticles(), "").value();
  ASSERT_TRUE(store->update(edit("alpha", "a1"), {}, nullptr));

  // An article that was never changed has an empty history.
  const auto beta = store->revisions("beta", 20, 0);
  ASSERT_TRUE(beta);
  EXPECT_TRUE(beta->empty());

  const auto missing = store->revisions("gamma", 20, 0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "content not found");
  EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(store->revisions("not a slug", 20, 0).error().message, "invalid slug");

  // Three different refusals: a malformed slug, a well-formed slug without an article, and a
  // number the article does not have. Numbers start at 1, so 0 is refused, and so is 2 when only
  // one revision exists.
  const struct {
    const char* slug;
    std::uint64_t number;
    const char* error;
  } refusals[] = {
      {"alpha", 0, "revision not found"}, {"alpha", 2, "revision not found"},
      {"beta", 1, "revision not found"},  {"gamma", 1, "content not found"},
      {"a/b", 1, "invalid slug"},
  };
  for (const auto& r : refusals) {
    const auto revision = store->revision(r.slug, r.number);
    ASSERT_FALSE(revision) << r.slug << " " << r.number;
    EXPECT_EQ(revision.error().message, r.error) << r.slug << " " << r.number;
  }
}

TEST(RevisionHistory, NumbersStayAcrossARestartFromTheFile) {
  MemoryFileSystem fs;
  {
    auto store = openMemoryStore(twoArticles(), kFile, fs).value();
    ASSERT_TRUE(store->update(edit("alpha", "a1"), {}, nullptr));
    ASSERT_TRUE(store->update(edit("beta", "b1"), {}, nullptr));
    // Alpha's updates surround beta's, so numbering by position in the whole file would give alpha
    // 1 and 3 instead of 1 and 2.
    ASSERT_TRUE(store->update(edit("alpha", "a2"), {}, nullptr));
  }
  // No seed articles are passed, so whatever this store knows comes from the file.
  auto restarted = openMemoryStore({}, kFile, fs).value();
  using Page = std::vector<std::pair<std::uint64_t, std::string>>;
  EXPECT_EQ(numbered(restarted->revisions("alpha", 20, 0).value()), (Page{{2, "a2"}, {1, "a1"}}));
  EXPECT_EQ(numbered(restarted->revisions("beta", 20, 0).value()), (Page{{1, "b1"}}));
  EXPECT_EQ(restarted->revision("alpha", 1)->article.title, "a1");

  // Counting goes on from the loaded history: the next revision is 3, not 1.
  ASSERT_TRUE(restarted->update(edit("alpha", "a3"), {}, nullptr));
  EXPECT_EQ(numbered(restarted->revisions("alpha", 1, 0).value()), (Page{{3, "a3"}}));
}

TEST(RevisionHistory, RevisionIsReadableWithItsStateEvenWhenTheWriteFails) {
  MemoryFileSystem fs;
  auto store = openMemoryStore(twoArticles(), kFile, fs).value();
  // A value the history cannot have here, so the check below fails if the hook never runs.
  std::size_t seenDuringWrite = 99;
  // Reads the history from inside the append, while the update is still under way; the new
  // revision must not be listed yet.
  fs.beforeAppend = [&] { seenDuringWrite = store->revisions("alpha", 20, 0)->size(); };
  fs.failWrites = 1;
  // The caller gets a failure, yet the revision is listed afterwards, so a failed update does not
  // mean an unchanged history.
  EXPECT_FALSE(store->update(edit("alpha", "a1"), {}, nullptr));
  EXPECT_EQ(seenDuringWrite, 0u);
  EXPECT_EQ(store->revisions("alpha", 20, 0)->size(), 1u);
}

TEST(RevisionHistory, FileRevisionsBelongToTheSlugInTheirSnapshot) {
  // The ids are stale (reassigned on every load), one snapshot is no article, and "gone" has no
  // article left: its history stays readable under its slug.
  MemoryFileSystem fs;
  // Taken by contentId, the first and last entries would go to one article and the third to
  // another. Taken by the slug inside each snapshot, "gone" gets G1 and G2 and alpha gets A1.
  fs.files[kFile] =
      R"({"categories": {}, "content": [)"
      R"({"slug": "alpha", "title": "A", "body": "B", "status": "draft",)"
      R"( "createdAt": "2024-01-15T10:00:00Z", "updatedAt": "2024-01-15T10:00:00Z"}],)"
      R"( "history": [)"
      R"({"contentId": 1, "operation": "updated", "createdAt": "2024-01-15T10:00:00Z",)"
      R"( "snapshot": "{\"id\":9,\"slug\":\"gone\",\"title\":\"G1\",\"status\":\"draft\"}"},)"
      R"({"contentId": 9, "operation": "updated", "createdAt": "2024-01-15T11:00:00Z",)"
      R"( "snapshot": "not json"},)"
      R"({"contentId": 9, "operation": "updated", "createdAt": "2024-01-15T12:00:00Z",)"
      R"( "snapshot": "{\"id\":1,\"slug\":\"alpha\",\"title\":\"A1\",\"status\":\"review\"}"},)"
      R"({"contentId": 1, "operation": "deleted", "createdAt": "2024-01-15T13:00:00Z",)"
      R"( "snapshot": "{\"id\":2,\"slug\":\"gone\",\"title\":\"G2\",\"status\":\"draft\"}"}]})";
  auto store = openMemoryStore({}, kFile, fs).value();

  using Page = std::vector<std::pair<std::uint64_t, std::string>>;
  // The unreadable snapshot neither stops the store from opening nor uses up a number, so A1 is
  // revision 1.
  EXPECT_EQ(numbered(store->revisions("alpha", 20, 0).value()), (Page{{1, "A1"}}));
  const auto gone = store->revisions("gone", 20, 0).value();
  EXPECT_EQ(numbered(gone), (Page{{2, "G2"}, {1, "G1"}}));
  EXPECT_EQ(gone[0].operation, "deleted");
  EXPECT_EQ(store->revision("gone", 1)->article.title, "G1");
  // The history of "gone" does not bring the article back into the visible state.
  EXPECT_FALSE(findArticle(*store->snapshot(), "gone"));
}

}  // namespace
}  // namespace vemra
