// What a small save costs must not grow with what other articles hold: after one 1 MB article of
// random text (rich in distinct trigrams), a save of a small article costs about what it did
// before that article. Medians of many saves, with room for a loaded machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "content/content_query.hpp"
#include "content/seed.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"

namespace vemra {
namespace {

// Printable ASCII at random: about as many distinct trigrams as the text has bytes.
std::string randomText(std::size_t bytes) {
  std::mt19937_64 random(42);
  std::string text(bytes, ' ');
  for (char& c : text) c = static_cast<char>('!' + random() % 94);
  return text;
}

// The median time of saving one small seed article, over a store with `extra` as well.
std::chrono::nanoseconds medianSave(const std::vector<Content>& extra) {
  auto store = *openMemoryStore(seedCatalogue(), "");
  for (const Content& c : extra) EXPECT_TRUE(store->create(c, "zadu").has_value());
  Content edited = *findArticle(*store->snapshot(), "backups-you-have-restored");
  std::vector<std::chrono::nanoseconds> times;
  for (int i = 0; i < 41; ++i) {
    edited.title = "Backups, take " + std::to_string(i);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(store->update(edited, {}, nullptr).has_value());
    times.push_back(std::chrono::steady_clock::now() - start);
  }
  std::nth_element(times.begin(), times.begin() + 20, times.end());
  return times[20];
}

TEST(SaveCost, ASmallSaveCostsTheSameBesideALargeArticleOfRandomText) {
  Content large;
  large.title = "Noise";
  large.summary = "Random";
  large.body = randomText(1000 * 1000);
  large.status = "draft";
  const auto before = medianSave({});
  const auto after = medianSave({large});
  // Copying every posting list on each save made this about 20 times.
  EXPECT_LT(after.count(), 2 * before.count())
      << "before " << before.count() << " ns, after " << after.count() << " ns";
}

}  // namespace
}  // namespace vemra
