// The encoded answers over the store and the store's encoded history are caches: every text must
// equal, byte for byte, the encoding of what the store holds at that moment, across updates,
// refusals and failed file writes, and under concurrent readers.

#include "web/content_cache.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content/content_file.hpp"
#include "content/content_query.hpp"
#include "content/markdown.hpp"
#include "store/memory_store.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using namespace vemra::testing;

constexpr const char* kFile = "data/content.json";

// The answer cache over a store, as the server wires it.
std::shared_ptr<ContentCache> cacheOver(const std::shared_ptr<MemoryStore>& store) {
  return std::make_shared<ContentCache>(*store);
}

std::vector<Content> seed() {
  return {
      article({.slug = "alpha",
               .category = "linux",
               .status = "published",
               .badges = {"go", "cli"},
               .updatedHours = 10,
               .author = "zadu"}),
      article({.slug = "beta", .category = "devops", .badges = {"cli"}, .updatedHours = 9}),
      article({.slug = "gamma", .category = "linux", .status = "review", .updatedHours = 8}),
      article({.slug = "delta", .status = "published", .badges = {"go"}, .updatedHours = 7}),
      article({.slug = "epsilon",
               .status = "archived",
               .badges = {"docker", "cli"},
               .updatedHours = 6}),
  };
}

struct ListQuestion {
  std::int64_t limit;
  std::int64_t offset;
  std::string category;
  std::string status;
  std::vector<std::string> badges;
};

// Questions that share cache entries after normalisation and ones that must not.
const ListQuestion kQuestions[] = {
    {20, 0, "", "", {}},         {0, -5, "", "", {""}},  // the same page as the first once clamped
    {2, 0, "", "", {}},          {2, 2, "", "", {}},
    {2, 9, "", "", {}},  // past the end: an empty page
    {20, 0, " LINUX ", "", {}},  {20, 0, "", "Published", {}},
    {20, 0, "", "  ", {}},  // blanks: a filter nothing matches
    {20, 0, "", "", {"CLI"}},    {20, 0, "", "", {"cli", "go"}},
    {20, 0, "", "", {"cli,go"}},  // one badge holding a comma, not two
};

std::string expectedPage(const MemoryStore& store, const ListQuestion& q) {
  const auto page =
      vemra::testing::listed(store, q.limit, q.offset, q.category, q.status, q.badges);
  EXPECT_TRUE(page.has_value());
  std::string out;
  json::Writer w(out);
  w.beginObject();
  w.key("items");
  w.beginArray();
  for (const Content& c : page.value()) writeContent(w, c);
  w.endArray();
  w.key("limit");
  w.integer(q.limit);
  w.key("offset");
  w.integer(q.offset);
  w.endObject();
  return out + "\n";
}

// Every encoded answer against the encoding of the plain answers; called between updates.
void expectAnswersMatch(const MemoryStore& store, const ContentCache& answers,
                        const std::string& when) {
  for (const ListQuestion& q : kQuestions) {
    const auto text = answers.page(q.limit, q.offset, q.category, q.status, q.badges, {},
                                   testing_web::everyone());
    ASSERT_TRUE(text.has_value() && *text) << when;
    EXPECT_EQ((*text)->identity(), expectedPage(store, q))
        << when << ": limit " << q.limit << " offset " << q.offset << " category '" << q.category
        << "' status '" << q.status << "'";
  }
  for (const char* slug : {"alpha", "beta", "gamma", "delta", "epsilon", " GAMMA "}) {
    const auto text = answers.article(slug, testing_web::everyone());
    ASSERT_TRUE(text.has_value() && *text) << when << ": " << slug;
    EXPECT_EQ((*text)->identity(), compactJson(findArticle(*store.snapshot(), slug).value()) + "\n")
        << when << ": " << slug;
  }
  for (const char* slug : {"missing", "Bad Slug", ""}) {
    const auto text = answers.article(slug, testing_web::everyone());
    ASSERT_FALSE(text.has_value()) << when << ": " << slug;
    EXPECT_EQ(text.error().message, findArticle(*store.snapshot(), slug).error().message)
        << when << ": " << slug;
  }
}

Content edited(const MemoryStore& store, std::string_view slug, std::string title,
               std::vector<std::string> badges, std::string status) {
  Content c = findArticle(*store.snapshot(), slug).value();
  c.title = std::move(title);
  c.badges = std::move(badges);
  c.status = std::move(status);
  return c;
}

TEST(ContentCache, EncodedAnswersFollowEveryAcceptedUpdate) {
  MemoryFileSystem fs;
  auto built = openMemoryStore(seed(), kFile, fs);
  ASSERT_TRUE(built.has_value());
  MemoryStore& store = **built;
  const auto answers = cacheOver(*built);
  expectAnswersMatch(store, *answers, "before any update");
  // Asked twice: the second answer is the cached one, and still equal.
  expectAnswersMatch(store, *answers, "cached");

  // Moves gamma to the front, drops its badges (null outside, unlike in the store) and changes
  // which articles the status and badge filters find.
  ASSERT_TRUE(
      store.update(edited(store, "gamma", "Gamma 2", {}, "published"), {}, nullptr).has_value());
  expectAnswersMatch(store, *answers, "after the first update");
  ASSERT_TRUE(store.update(edited(store, "epsilon", "Eps 2", {"go", "cli"}, "draft"), {}, nullptr));
  expectAnswersMatch(store, *answers, "after the second update");

  // Refused updates change nothing, so the cached answers stay right.
  EXPECT_FALSE(store.update(edited(store, "alpha", "Not mine", {}, "draft"), "tux", nullptr));
  EXPECT_FALSE(store.update(edited(store, "alpha", " ", {}, "draft"), {}, nullptr));
  expectAnswersMatch(store, *answers, "after refusals");
  EXPECT_EQ((*answers->article("alpha", testing_web::everyone()))->identity(),
            compactJson(findArticle(*store.snapshot(), "alpha").value()) + "\n");

  // A failed file write keeps the change in memory: the answers must show it.
  fs.failWrites = 1;
  ASSERT_FALSE(store.update(edited(store, "beta", "Beta unsaved", {"new"}, "review"), {}, nullptr));
  EXPECT_EQ(findArticle(*store.snapshot(), "beta")->title, "Beta unsaved");
  expectAnswersMatch(store, *answers, "after a failed write");
}

// The body's HTML is made once per state: asked again it is the same text, and a change of the
// article brings its new body's.
TEST(ContentCache, BodyHtmlIsRenderedOncePerState) {
  const std::shared_ptr<MemoryStore> store = openMemoryStore(seed(), "").value();
  const auto answers = cacheOver(store);
  const auto state = store->snapshot();
  const Content alpha = findArticle(*state, "alpha").value();
  const ContentCache::Text first = answers->bodyHtml(*state, alpha);
  EXPECT_EQ(first->identity(), renderMarkdown(alpha.body));
  EXPECT_EQ(answers->bodyHtml(*state, alpha), first);
  EXPECT_NE((*answers->renderedArticle("alpha", testing_web::everyone()))
                ->identity()
                .find("\"bodyHtml\""),
            std::string::npos);
  EXPECT_EQ(answers->bodyHtml(*state, alpha), first) << "the rendered article reuses the body";

  Content changed = alpha;
  changed.body = "## Now *Markdown*";
  ASSERT_TRUE(store->update(changed, {}, nullptr).has_value());
  const auto next = store->snapshot();
  EXPECT_EQ(answers->bodyHtml(*next, findArticle(*next, "alpha").value())->identity(),
            "<h2 id=\"now-markdown\">Now <em>Markdown</em></h2>\n");
}

// A reader must never be handed an answer older than one it has already seen, whatever the
// interleaving with updates: an answer encoded before an update and cached after it would be.
TEST(ContentCache, ConcurrentReadersNeverSeeAnOlderAnswerAgain) {
  auto built = openMemoryStore(seed(), "");
  ASSERT_TRUE(built.has_value());
  MemoryStore& store = **built;
  const auto answers = cacheOver(*built);
  constexpr int kUpdates = 400;
  std::atomic<bool> done = false;
  std::atomic<int> faults = 0;

  // The revision number in the title of the first article of a page or of one article.
  const auto revision = [](const std::string& text) {
    const auto at = text.find("\"title\":\"rev ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 13);
  };
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&, r] {
      int lastPage = -1;
      int lastArticle = -1;
      while (!done.load()) {
        const int page =
            revision((*answers->page(2, 0, "", "", {}, {}, testing_web::everyone()))->identity());
        const int one =
            revision((*answers->article(r % 2 == 0 ? "delta" : " Delta", testing_web::everyone()))
                         ->identity());
        if (page < lastPage || one < lastArticle) ++faults;
        lastPage = page;
        lastArticle = one;
      }
    });
  }
  for (int i = 0; i < kUpdates; ++i) {
    if (!store.update(edited(store, "delta", "rev " + std::to_string(i), {"go"}, "published"), {},
                      nullptr)) {
      ++faults;
    }
    // Once an update has returned, every answer shows it.
    if (revision((*answers->article("delta", testing_web::everyone()))->identity()) != i) ++faults;
    if (revision((*answers->page(2, 0, "", "", {}, {}, testing_web::everyone()))->identity()) != i)
      ++faults;
  }
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(faults.load(), 0);
}

// Questions that answer the same articles share one held answer: with room for two, pages asked
// with every limit above 100 and searches with their words in any order keep the first page held.
TEST(ContentCache, QuestionsThatAnswerAlikeShareOneEntry) {
  auto built = openMemoryStore(seed(), "");
  ASSERT_TRUE(built.has_value());
  const ContentCache answers(**built, {.bytes = 1 << 20, .largeBytes = 0, .entries = 2});
  const auto front = *answers.page(20, 0, "", "", {}, {}, testing_web::everyone());
  const auto widest = *answers.page(100, 0, "", "", {}, {}, testing_web::everyone());
  for (std::int64_t limit = 101; limit < 140; ++limit) {
    const auto text = *answers.page(limit, 0, "", "", {}, {}, testing_web::everyone());
    EXPECT_THAT(text->identity(),
                ::testing::EndsWith(",\"limit\":" + std::to_string(limit) + ",\"offset\":0}\n"));
  }
  EXPECT_EQ(*answers.page(100, 0, "", "", {}, {}, testing_web::everyone()), widest);
  EXPECT_EQ(*answers.page(20, 0, "", "", {}, {}, testing_web::everyone()), front);
  const std::vector<std::string> words = {"body", "of", "body"};
  const std::vector<std::string> reordered = {"of", "body"};
  const auto found = *answers.page(20, 0, "", "", {}, words, testing_web::everyone());
  EXPECT_EQ(*answers.page(20, 0, "", "", {}, reordered, testing_web::everyone()), found);
}

// A large article (a 700 KB body, its reply over a quarter of the ordinary budget) and the front
// page that lists it are held like any other answer, in the large answers' budget.
TEST(ContentCache, HoldsLargeAnswersToo) {
  std::vector<Content> articles = seed();
  articles.front().body = std::string(700 * 1024, 'x');
  auto built = openMemoryStore(std::move(articles), "");
  ASSERT_TRUE(built.has_value());
  const auto answers = cacheOver(*built);
  const auto article = *answers->article("alpha", testing_web::everyone());
  const auto page = *answers->page(20, 0, "", "", {}, {}, testing_web::everyone());
  // Counted with room for its compressed forms: one and a half times its size.
  EXPECT_GT(page->identity().size() * 3 / 2, ContentCache::kDefaultBudget.bytes / 4);
  EXPECT_EQ(*answers->article("alpha", testing_web::everyone()), article);
  EXPECT_EQ(*answers->page(20, 0, "", "", {}, {}, testing_web::everyone()), page);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file must be exactly the document the encoder writes for what it holds, with `revisions`
// revisions.
void expectWholeDocument(const std::string& path, std::size_t revisions, const std::string& when) {
  const std::string text = slurp(path);
  const auto decoded = decodeContentFile(text);
  ASSERT_TRUE(decoded.has_value()) << when;
  std::string again;
  ASSERT_TRUE(encodeContentFile(again, decoded->categories, decoded->articles, decoded->history));
  EXPECT_EQ(text, again) << when;
  EXPECT_EQ(decoded->history.size(), revisions) << when;
}

// The history is encoded once per revision and written in pieces: the file must still be the
// whole document, on a real disk, before and after a reload.
TEST(ContentCache, FileWithKeptHistoryIsTheWholeDocument) {
  char pattern[] = "/tmp/vemra-cache-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string path = dir + "/content.json";
  {
    auto built = openMemoryStore(seed(), path);
    ASSERT_TRUE(built.has_value()) << built.error().message;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE((*built)->update(edited(**built, "beta", "B" + std::to_string(i), {}, "draft"),
                                   {}, nullptr));
    }
    ASSERT_TRUE((*built)->writeContentFile());
    expectWholeDocument(path, 3, "after three updates");
  }
  auto reloaded = openMemoryStore({}, path);
  ASSERT_TRUE(reloaded.has_value()) << reloaded.error().message;
  ASSERT_TRUE(
      (*reloaded)->update(edited(**reloaded, "alpha", "A", {"x"}, "published"), {}, nullptr));
  ASSERT_TRUE((*reloaded)->writeContentFile());
  expectWholeDocument(path, 4, "after a reload and one more update");
  EXPECT_THAT(slurp(path), ::testing::HasSubstr(R"(\"title\":\"B2\")"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vemra
