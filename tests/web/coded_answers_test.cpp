// Pages and articles of 1 KB or more sent compressed when the request allows it: each form
// decodes to the very bytes of the identity answer, which stays as it was, and an update replaces
// the compressed forms together with the answer.

#include <gtest/gtest.h>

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

using testing::gunzip;
using testing::unbrotli;
using testing_web::field;
using testing_web::request;

// Serves one long and one tiny article through the whole App and compares the answers given under
// different Accept-Encoding headers. The fixture keeps a hold on the store it hands to the App, so
// a test can change an article behind the running handler and ask again. The answer to a request
// without the header is the reference, and the gzip and brotli forms are decoded and held against
// it. That comparison expects both codings to be applied, so it only suits paths whose answer is
// long enough to be compressed.
Content longArticle(std::string slug, std::string body) {
  Content c;
  c.slug = std::move(slug);
  c.title = "A long article";
  c.summary = "Summary";
  c.body = std::move(body);
  c.status = "published";
  c.category = "notes";
  return c;
}

class CodedAnswers : public ::testing::Test {
 protected:
  CodedAnswers() {
    std::vector<Content> seed;
    seed.push_back(longArticle("long", std::string(3000, 'x') + " end"));
    seed.push_back(longArticle("short", "tiny"));
    store = *openMemoryStore(std::move(seed), "");
    root = std::make_unique<App>(AppParts{.store = store,
                                          .answers = testing_web::cachedAnswers(store),
                                          .sso = std::make_shared<testing_web::FakeVerifier>()},
                                 "https://app.example");
  }

  // An empty acceptEncoding sends no header at all rather than an empty one; this is how the
  // reference answer is asked for.
  http::Response get(std::string path, std::string query, std::string acceptEncoding = "") {
    testing_web::Fields fields;
    if (!acceptEncoding.empty()) fields.emplace_back("Accept-Encoding", acceptEncoding);
    return testing_web::serve(*root, request("GET", std::move(path), std::move(query), fields));
  }

  // Every coding of the answer decodes to its identity bytes; returns those.
  std::string expectFormsAgree(const std::string& path, const std::string& query) {
    const http::Response identity = get(path, query);
    EXPECT_EQ(field(identity, "Content-Encoding"), "") << path;
    EXPECT_EQ(field(identity, "Vary"), "Origin, Accept-Encoding") << path;

    const http::Response gzip = get(path, query, "gzip");
    EXPECT_EQ(field(gzip, "Content-Encoding"), "gzip") << path;
    EXPECT_EQ(gunzip(gzip.body()), identity.body()) << path;

    // br carries no q and so weighs 1 against gzip's 0.5: the weight decides, not the order in
    // which the codings are named.
    const http::Response brotli = get(path, query, "gzip;q=0.5, br");
    EXPECT_EQ(field(brotli, "Content-Encoding"), "br") << path;
    EXPECT_EQ(unbrotli(brotli.body()), identity.body()) << path;
    // The body is one letter 3000 times over, so a quarter of the answer is at least 750 bytes,
    // far more than brotli needs for such a run.
    EXPECT_LT(brotli.body().size(), identity.body().size() / 4) << path;
    for (const http::Response* w : {&gzip, &brotli}) {
      EXPECT_EQ(w->result_int(), 200u);
      EXPECT_EQ(field(*w, "Vary"), "Origin, Accept-Encoding") << path;
      EXPECT_EQ(field(*w, "Content-Type"), "application/json") << path;
    }
    return identity.body();
  }

  std::shared_ptr<MemoryStore> store;
  std::unique_ptr<http::RequestHandler> root;
};

TEST_F(CodedAnswers, EveryFormDecodesToTheIdentityAnswer) {
  // The list carries the articles' bodies, so the long one alone lifts this page over the size
  // from which answers are compressed.
  const std::string page = expectFormsAgree("/api/content", "limit=5");
  EXPECT_TRUE(page.starts_with("{\"items\":[{\"id\":2,\"slug\":\"short\"")) << page;
  EXPECT_TRUE(page.ends_with("],\"limit\":5,\"offset\":0}\n")) << page;
  const std::string article = expectFormsAgree("/api/content/long", "");
  EXPECT_EQ(article.back(), '\n');
  // Searching pages compress alike.
  expectFormsAgree("/api/content", "q=end");
}

TEST_F(CodedAnswers, SmallAnswersAndClientsThatAskForNothingGetTheIdentity) {
  // The tiny article stays plain whatever the client offers, so Vary names Origin alone:
  // Accept-Encoding makes no difference to this reply.
  for (const char* coding : {"br, gzip", "identity", "gzip;q=0, br;q=0", ""}) {
    const http::Response w = get("/api/content/short", "", coding);
    EXPECT_EQ(field(w, "Content-Encoding"), "") << coding;
    EXPECT_EQ(field(w, "Vary"), "Origin") << coding;
    EXPECT_TRUE(w.body().find("\"slug\":\"short\"") != std::string::npos) << coding;
  }
  // Size would allow compression here, so the header alone decides: q=0 rules a coding out, and
  // deflate leads to the plain answer too.
  for (const char* coding : {"identity", "gzip;q=0, br;q=0", "deflate"}) {
    const http::Response w = get("/api/content/long", "", coding);
    EXPECT_EQ(field(w, "Content-Encoding"), "") << coding;
    EXPECT_EQ(w.body(), get("/api/content/long", "").body()) << coding;
  }
}

TEST_F(CodedAnswers, AnUpdateReplacesTheCompressedForms) {
  // Asking for all forms before the update matters: it gives the cache old compressed forms that
  // could wrongly be served afterwards.
  const std::string before = expectFormsAgree("/api/content", "");
  Content changed = findArticle(*store->snapshot(), "long").value();
  // 2008 bytes keep the article over 1 KB, so the second round still gets compressed forms to
  // compare.
  changed.body = std::string(2000, 'y') + " changed";
  ASSERT_TRUE(store->update(changed, {}, nullptr).has_value());
  const std::string after = expectFormsAgree("/api/content", "");
  EXPECT_NE(after, before);
  EXPECT_NE(after.find(" changed"), std::string::npos);
  EXPECT_NE(expectFormsAgree("/api/content/long", "").find(" changed"), std::string::npos);
}

}  // namespace
}  // namespace vemra
