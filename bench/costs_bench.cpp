// What large articles, repeated titles and odd questions cost, each beside the plain case:
// a front page listing one 700 KB article, a page of large articles, the front page while
// other clients ask for every limit past 100, a small save after a 1 MiB article of random text,
// the next copy of a title given 2,000 times, and the feed and the sitemap.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "auth/sso_verifier.hpp"
#include "content/content_query.hpp"
#include "content/seed.hpp"
#include "http/coded_body.hpp"
#include "http/content_coding.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"
#include "web/app.hpp"
#include "web/content_cache.hpp"

namespace vemra {
namespace {

Content articleWith(std::string title, std::string body) {
  Content c;
  c.title = std::move(title);
  c.summary = "Summary";
  c.body = std::move(body);
  c.status = "published";
  return c;
}

// Printable ASCII at random: about as many distinct trigrams as the text has bytes.
std::string randomText(std::size_t bytes) {
  std::mt19937_64 random(42);
  std::string text(bytes, ' ');
  for (char& c : text) c = static_cast<char>('!' + random() % 94);
  return text;
}

// The seed catalogue and, newest, `extra` articles with `body`.
std::shared_ptr<MemoryStore> seededWith(std::size_t extra, const std::string& body) {
  auto store = *openMemoryStore(seedCatalogue(), "");
  for (std::size_t i = 0; i < extra; ++i) {
    if (!store->create(articleWith("Large " + std::to_string(i), body), "zadu")) std::abort();
  }
  return store;
}

// The front page as a Brotli reader gets it; range 0: the seed, 1: one 700 KB article more.
void BM_FrontPage(benchmark::State& state) {
  const auto store = seededWith(state.range(0), randomText(700 * 1024));
  const ContentCache answers(*store);
  for (auto _ : state) {
    const auto page = answers.page(20, 0, "", "", {}, {});
    benchmark::DoNotOptimize((*page)->form(http::ContentCoding::Brotli));
  }
}
BENCHMARK(BM_FrontPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A page of 100 articles of 64 KB of '<' each, identity.
void BM_PageOfLargeArticles(benchmark::State& state) {
  const auto store = seededWith(100, std::string(64 * 1024, '<'));
  const ContentCache answers(*store);
  for (auto _ : state) benchmark::DoNotOptimize(answers.page(100, 0, "", "", {}, {}));
}
BENCHMARK(BM_PageOfLargeArticles)->Unit(benchmark::kMillisecond);

// The front page, each read following one for a limit past 100 (range 1) or not (range 0).
void BM_FrontPageBesideOddLimits(benchmark::State& state) {
  const auto store = seededWith(0, "");
  const ContentCache answers(*store);
  std::int64_t limit = 101;
  for (auto _ : state) {
    if (state.range(0) == 1) benchmark::DoNotOptimize(answers.page(limit++, 0, "", "", {}, {}));
    benchmark::DoNotOptimize(answers.page(20, 0, "", "", {}, {}));
  }
}
BENCHMARK(BM_FrontPageBesideOddLimits)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A small save of one article; range 1: after a 1 MiB article of random text.
void BM_SmallSave(benchmark::State& state) {
  const auto store = seededWith(state.range(0), randomText(1000 * 1000));
  Content edited = *findArticle(*store->snapshot(), "backups-you-have-restored");
  int n = 0;
  for (auto _ : state) {
    edited.title = "Go intro " + std::to_string(n++ % 2);
    if (!store->update(edited, {}, nullptr)) std::abort();
  }
}
BENCHMARK(BM_SmallSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Creating an article whose title the store already holds `range` times.
void BM_RepeatedTitle(benchmark::State& state) {
  const auto store = seededWith(0, "");
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    if (!store->create(articleWith("Same", "B"), "zadu")) std::abort();
  }
  for (auto _ : state) {
    const auto created = store->create(articleWith("Same", "B"), "zadu");
    state.PauseTiming();
    if (!created || !store->remove(created->slug, "zadu", nullptr)) std::abort();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RepeatedTitle)->Arg(1)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A reader of the feed (range 0) or the sitemap (range 1) on the seed.
void BM_FeedDocuments(benchmark::State& state) {
  const auto store = seededWith(0, "");
  const App app(AppParts{.store = store,
                         .answers = std::make_shared<const ContentCache>(*store),
                         .sso = std::make_shared<SSOTokenVerifier>("X-SSO", "secret", ""),
                         .publicUrl = "https://backlog.example.org"},
                "");
  http::Request r;
  r.message.method_string("GET");
  r.message.target(state.range(0) == 0 ? "/feed.xml" : "/sitemap.xml");
  r.path = r.message.target();
  for (auto _ : state) {
    http::Response w;
    app.serve(r, w);
    benchmark::DoNotOptimize(w.body());
  }
}
BENCHMARK(BM_FeedDocuments)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vemra
