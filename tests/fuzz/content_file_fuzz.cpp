// The content file loader. A store loads exactly the files that decode; a file that loads
// re-encodes, and the re-encoded text loads to the same store. When the store then accepts an
// update, the file it writes loads to a store with the same articles, categories and badges.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "content/content_file.hpp"
#include "content/content_json.hpp"
#include "fuzz/fuzz_check.hpp"
#include "json/json_writer.hpp"
#include "store/memory_store.hpp"
#include "support/content_fixture.hpp"
#include "support/layers.hpp"
#include "support/store_reads.hpp"

namespace vemra::fuzzing {
namespace {

constexpr const char* kFile = "data/content.json";

std::shared_ptr<MemoryStore> load(testing::MemoryFileSystem& fs, std::string_view text) {
  fs.files[kFile] = text;
  auto store = openMemoryStore({}, kFile, fs);
  return store ? *store : nullptr;
}

std::vector<Content> allArticles(const MemoryStore& store) {
  std::vector<Content> all;
  for (std::int64_t offset = 0;; offset += 100) {
    const auto page = vemra::testing::listed(store, 100, offset, "", "", {});
    require(page.has_value(), "listing a loaded store succeeds");
    if (page->empty()) return all;
    all.insert(all.end(), page->begin(), page->end());
  }
}

// What a client can see of a store: every article in store order, the categories and the badges.
std::string view(const MemoryStore& store) {
  std::string out;
  json::Writer w(out);
  for (const Content& c : allArticles(store)) writeContent(w, c);
  for (const Category& c : *vemra::testing::listedCategories(store)) writeCategory(w, c);
  for (const Badge& b : *vemra::testing::listedBadges(store)) writeBadge(w, b);
  return out;
}

// The same, blind to ids and to the order of articles: ids are file positions, and articles
// with equal times swap places on each reload.
std::string viewWithoutIds(const MemoryStore& store) {
  std::vector<std::string> articles;
  for (const Content& c : allArticles(store)) {
    json::Writer w(articles.emplace_back());
    writeStoredContent(w, c);
  }
  std::sort(articles.begin(), articles.end());
  std::string out;
  for (const std::string& a : articles) out += a;
  json::Writer w(out);
  for (const Category& c : *vemra::testing::listedCategories(store)) writeCategory(w, c);
  for (const Badge& b : *vemra::testing::listedBadges(store)) writeBadge(w, b);
  return out;
}

std::string encode(const StoredFile& file) {
  std::string out;
  require(encodeContentFile(out, file.categories, file.articles, file.history),
          "a file that loads re-encodes");
  return out;
}

void checkOwnWrite(MemoryStore& store, testing::MemoryFileSystem& fs) {
  const std::vector<Content> articles = allArticles(store);
  const auto editable = std::find_if(articles.begin(), articles.end(), [](const Content& c) {
    return validSlug(c.slug) && !text::trim(c.title).empty() && !text::trim(c.body).empty();
  });
  if (editable == articles.end()) return;
  require(store.update(*editable, {}, nullptr).has_value(), "an unchanged article can be saved");
  // A save goes to the journal; the file holds it once rewritten.
  require(store.writeContentFile().has_value(), "the store rewrites its file");
  testing::MemoryFileSystem fs2;
  const auto reloaded = load(fs2, fs.files.at(kFile));
  require(reloaded != nullptr, "the file the store writes loads");
  require(viewWithoutIds(*reloaded) == viewWithoutIds(store), "the written file holds the store");
}

}  // namespace
}  // namespace vemra::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemra;
  using namespace vemra::fuzzing;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  testing::MemoryFileSystem fs;
  const auto store = load(fs, text);
  const auto decoded = decodeContentFile(text);
  require((store != nullptr) == decoded.has_value(), "a store loads exactly the files that decode");
  if (!store) return 0;

  const std::string reencoded = encode(*decoded);
  const auto redecoded = decodeContentFile(reencoded);
  require(redecoded.has_value() && encode(*redecoded) == reencoded, "re-encoding is stable");
  testing::MemoryFileSystem fs2;
  const auto again = load(fs2, reencoded);
  require(again != nullptr && view(*again) == view(*store),
          "the re-encoded file loads to the same store");

  checkOwnWrite(*store, fs);
  return 0;
}
