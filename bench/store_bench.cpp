// The store's queries on the seed catalogue, as the read endpoints ask them: the plain answers
// (copies of the articles) and the encoded ones (the answer cache over the store).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "content/content_query.hpp"
#include "content/seed.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"
#include "web/content_cache.hpp"

namespace vemra {
namespace {

const std::shared_ptr<MemoryStore>& seededStoreOwner() {
  static const std::shared_ptr<MemoryStore> store = [] {
    auto built = openMemoryStore(seedCatalogue(), "");
    return built ? *built : nullptr;
  }();
  return store;
}

const MemoryStore& seededStore() { return *seededStoreOwner(); }

const ContentCache& seededAnswers() {
  static const auto cache = std::make_shared<ContentCache>(*seededStoreOwner());
  return *cache;
}

struct Question {
  std::int64_t offset;
  std::string category;
  std::vector<std::string> badges;
};

// 0: the first page; 1: the last page of 560; 2: two badges; 3: a category and a badge.
Question question(std::int64_t which) {
  switch (which) {
    case 1:
      return {540, "", {""}};
    case 2:
      return {0, "", {"linux", "terminal"}};
    case 3:
      return {0, "devops", {"docker"}};
    default:
      return {0, "", {""}};
  }
}

void BM_List(benchmark::State& state) {
  const MemoryStore& store = seededStore();
  const Question q = question(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        listArticles(*store.snapshot(), pageQuery(20, q.offset, q.category, "", q.badges)));
  }
}
BENCHMARK(BM_List)->DenseRange(0, 3)->ArgName("question");

void BM_ListJson(benchmark::State& state) {
  const ContentCache& answers = seededAnswers();
  const Question q = question(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(answers.page(20, q.offset, q.category, "", q.badges, {}));
  }
}
BENCHMARK(BM_ListJson)->DenseRange(0, 3)->ArgName("question");

void BM_Get(benchmark::State& state) {
  const MemoryStore& store = seededStore();
  for (auto _ : state) {
    benchmark::DoNotOptimize(findArticle(*store.snapshot(), "lab-note-180-developer-workstation"));
  }
}
BENCHMARK(BM_Get);

void BM_GetJson(benchmark::State& state) {
  const ContentCache& answers = seededAnswers();
  for (auto _ : state) {
    benchmark::DoNotOptimize(answers.article("lab-note-180-developer-workstation"));
  }
}
BENCHMARK(BM_GetJson);

}  // namespace
}  // namespace vemra
