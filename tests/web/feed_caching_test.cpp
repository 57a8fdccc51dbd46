// The feed and the sitemap over a real store: compressed like other answers, and validators that
// move with every change that changes them, removals included, and only with those.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/content_query.hpp"
#include "store/memory_store.hpp"
#include "support/decompress.hpp"
#include "support/layers.hpp"
#include "web/app.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

using testing_web::field;
using testing_web::request;

// The update time grows by one second with the number, so among published articles the highest
// number is the latest: article 20 is dated 1,700,000,020.
Content article(int n, std::string status) {
  Content c;
  c.slug = "article-" + std::to_string(n);
  c.title = "Article " + std::to_string(n);
  c.summary = "Summary";
  c.body = "Body " + std::string(200, 'b');
  c.status = std::move(status);
  c.createdAt = Time::withOffset(1'700'000'000, 0, 0);
  c.updatedAt = Time::withOffset(1'700'000'000 + n, 0, 0);
  return c;
}

// The application over a memory store, wired as the server wires it.
struct Site {
  Site() {
    // Article 20 carries the latest update; article 21 is a draft.
    std::vector<Content> seed;
    for (int n = 1; n <= 20; ++n) seed.push_back(article(n, "published"));
    seed.push_back(article(21, "draft"));
    store = *openMemoryStore(std::move(seed), "");
    root = std::make_unique<App>(AppParts{.store = store,
                                          .answers = testing_web::cachedAnswers(store),
                                          .sso = std::make_shared<testing_web::FakeVerifier>(),
                                          .publicUrl = "https://backlog.example.org"},
                                 "https://app.example");
  }

  http::Response get(const std::string& path, const testing_web::Fields& fields = {}) {
    return testing_web::serve(*root, request("GET", path, {}, fields));
  }
  // Returns a copy, which stays valid after the snapshot is released and can be edited and handed
  // back to the store. The slug must exist, since the result is dereferenced unchecked.
  Content stored(const std::string& slug) const { return *findArticle(*store->snapshot(), slug); }

  // Shared with root, so a test can change articles directly and then see through a request
  // whether the served documents follow.
  std::shared_ptr<MemoryStore> store;
  std::unique_ptr<http::RequestHandler> root;
};

const char* const kDocuments[] = {"/feed.xml", "/sitemap.xml"};

TEST(FeedsOverAStore, SentCompressedWhenAsked) {
  Site site;
  for (const char* path : kDocuments) {
    // The uncompressed answer is the reference: both compressed forms must unpack to exactly this
    // body.
    const http::Response identity = site.get(path);
    ASSERT_EQ(identity.result_int(), 200u) << path;
    EXPECT_EQ(field(identity, "Content-Encoding"), "") << path;
    EXPECT_EQ(field(identity, "Vary"), "Origin, Accept-Encoding") << path;
    const http::Response gzip = site.get(path, {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(field(gzip, "Content-Encoding"), "gzip") << path;
    EXPECT_LT(gzip.body().size(), identity.body().size() / 2) << path;
    EXPECT_EQ(testing::gunzip(gzip.body()), identity.body()) << path;
    const http::Response br = site.get(path, {{"Accept-Encoding", "br"}});
    EXPECT_EQ(field(br, "Content-Encoding"), "br") << path;
    EXPECT_EQ(testing::unbrotli(br.body()), identity.body()) << path;
    // Both forms share one tag, so a reader can revalidate with it whichever form was received.
    EXPECT_EQ(field(br, "ETag"), field(identity, "ETag")) << path;
    // Not modified, with the field a cache keys the forms on.
    const http::Response unchanged = site.get(path, {{"If-None-Match", field(identity, "ETag")}});
    EXPECT_EQ(unchanged.result_int(), 304u) << path;
    EXPECT_EQ(field(unchanged, "Vary"), "Origin, Accept-Encoding") << path;
  }
}

TEST(FeedsOverAStore, EveryChangeThatChangesThemMovesTheirValidatorsAndNoOther) {
  using Change = std::function<bool(MemoryStore&, Content)>;
  // Each change reports whether the store accepted it, so the test can stop on a failed one
  // instead of taking unchanged documents for a result.
  const Change remove = [](MemoryStore& s, Content c) {
    return s.remove(c.slug, {}, nullptr).has_value();
  };
  // Starts from the stored article and alters only its status, so the article leaving the
  // documents is the sole cause of any difference.
  const Change unpublish = [](MemoryStore& s, Content c) {
    c.status = "draft";
    return s.update(std::move(c), {}, nullptr).has_value();
  };
  const Change retitle = [](MemoryStore& s, Content c) {
    c.title += " (edited)";
    return s.update(std::move(c), {}, nullptr).has_value();
  };
  const struct {
    const char* what;
    const char* slug;
    Change change;
    bool changesDocuments;
  } cases[] = {
      {"removing the latest", "article-20", remove, true},
      {"unpublishing the latest", "article-20", unpublish, true},
      {"removing an older one", "article-3", remove, true},
      {"editing a draft", "article-21", retitle, false},
      {"removing a draft", "article-21", remove, false},
  };
  // A new site for each case, so every change is made to the same 21 articles.
  for (const auto& c : cases) {
    Site site;
    for (const char* path : kDocuments) {
      const http::Response before = site.get(path);
      // Shows first that the documents' own date is honoured with a 304; otherwise a 200 after the
      // change would prove nothing.
      ASSERT_EQ(
          site.get(path, {{"If-Modified-Since", field(before, "Last-Modified")}}).result_int(),
          304u);
    }
    std::vector<http::Response> before;
    for (const char* path : kDocuments) before.push_back(site.get(path));
    ASSERT_TRUE(c.change(*site.store, site.stored(c.slug))) << c.what;
    for (std::size_t i = 0; i < std::size(kDocuments); ++i) {
      const std::string at = std::string(c.what) + ": " + kDocuments[i];
      const std::string since = field(before[i], "Last-Modified");
      // Asks with the date from before the change. Removing article 20 leaves article 19 as the
      // latest, one second earlier, so a date taken from the remaining articles would wrongly
      // answer 304. Removing article 3 would not move such a date at all. The date therefore has
      // to follow the change itself.
      const http::Response after = site.get(kDocuments[i], {{"If-Modified-Since", since}});
      EXPECT_EQ(after.result_int(), c.changesDocuments ? 200u : 304u) << at;
      // The comparison is itself compared with the flag, so the tag must differ when the documents
      // change and stay equal when only a draft does.
      EXPECT_EQ(field(after, "ETag") != field(before[i], "ETag"), c.changesDocuments) << at;
      if (!c.changesDocuments) continue;
      // Being greater than an empty string says only that the field is there; HTTP dates do not
      // sort by time as text, so the next check tests the date by using it.
      EXPECT_GT(field(after, "Last-Modified"), std::string()) << at;
      // The new date answers "not modified" to a reader who has it.
      EXPECT_EQ(site.get(kDocuments[i], {{"If-Modified-Since", field(after, "Last-Modified")}})
                    .result_int(),
                304u)
          << at;
    }
  }
}

}  // namespace
}  // namespace vemra
