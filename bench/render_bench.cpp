// The Markdown renderer's cost: every seed body (plain paragraphs), and an article written as
// technical writing with headings, lists, code, a table and links. Items are articles rendered.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "content/markdown.hpp"
#include "content/seed.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

void BM_RenderSeedBodies(benchmark::State& state) {
  const std::vector<Content> seed = seedCatalogue();
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const Content& c : seed) {
      benchmark::DoNotOptimize(renderMarkdown(c.body));
      bytes += c.body.size();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * seed.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_RenderSeedBodies);

// About 2 KB of Markdown in six sections, a short how-to.
std::string technicalArticle() {
  std::string body;
  for (int section = 1; section <= 6; ++section) {
    body += "## Step " + std::to_string(section) + ": rotate the logs\n\n";
    body +=
        "Keep **everything** for `14` days and read the [manual page](https://man.example/"
        "logrotate) first; ~~never~~ rarely delete by hand.\n\n";
    body += "- keep 14 days\n- compress the rest\n  - delay one cycle\n- [x] tested\n\n";
    body +=
        "```sh\nlogrotate -d /etc/logrotate.d/backlog\njournalctl --unit=backlog "
        "--since=today\n```\n\n";
    body += "| unit | keep | compress |\n|---|---|---|\n| backlog | 14 | delayed |\n\n";
  }
  return body;
}

void BM_RenderTechnicalArticle(benchmark::State& state) {
  const std::string body = technicalArticle();
  for (auto _ : state) benchmark::DoNotOptimize(renderMarkdown(body));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_RenderTechnicalArticle);

}  // namespace
}  // namespace vemra
