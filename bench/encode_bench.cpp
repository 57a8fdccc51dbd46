// Encoding and decoding without the store: a 20-article page as the list endpoint writes it,
// badge normalisation, and a PUT body decoded into a Content.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "content/content_json.hpp"
#include "content/seed.hpp"
#include "http/http_types.hpp"
#include "json/json_writer.hpp"
#include "support/layers.hpp"
#include "web/json_reply.hpp"

namespace vemra {
namespace {

// The first page of the seed catalogue: the curated articles, the longest texts.
void BM_EncodePage(benchmark::State& state) {
  std::vector<Content> page = seedCatalogue();
  page.resize(20);
  std::string out;
  for (auto _ : state) {
    out.clear();
    json::Writer w(out);
    w.beginObject();
    w.key("items");
    w.beginArray();
    for (const Content& c : page) writeContent(w, c);
    w.endArray();
    w.key("limit");
    w.integer(20);
    w.key("offset");
    w.integer(0);
    w.endObject();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_EncodePage);

void BM_NormalizeBadges(benchmark::State& state) {
  const std::vector<std::string> badges{" Linux ",       "terminal", "GO",     "linux",
                                        "Shell Scripts", "",         "systemd"};
  for (auto _ : state) benchmark::DoNotOptimize(normalizeBadges(badges));
}
BENCHMARK(BM_NormalizeBadges);

// What the editor sends: the article as it was read, changed.
void BM_DecodeBody(benchmark::State& state) {
  Content article = seedCatalogue().front();
  article.title = "A changed title with \"quotes\" & <angles>";
  std::string body;
  json::Writer w(body);
  writeContent(w, article);
  http::Request r;
  r.message.method(boost::beast::http::verb::put);
  r.message.body() = body;
  for (auto _ : state) {
    Content decoded;
    const bool ok = decode(r, [&](const json::Value& v) { return readContent(v, decoded); });
    if (!ok) state.SkipWithError("the body did not decode");
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeBody);

}  // namespace
}  // namespace vemra
