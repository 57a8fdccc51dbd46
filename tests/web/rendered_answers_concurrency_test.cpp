// Rendered bodies held beside the encoded answers, under readers and a writer at once (the thread
// sanitizer build runs this): every reader gets the HTML of the very body of the state it holds.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/content_query.hpp"
#include "content/markdown.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"
#include "web/content_cache.hpp"
#include "web/web_fixture.hpp"

namespace vemra {
namespace {

TEST(RenderedAnswers, ReadersGetTheHtmlOfTheBodyTheirStateHolds) {
  const std::shared_ptr<MemoryStore> store =
      openMemoryStore({testing_web::publishedBy("notes", "zadu")}, "").value();
  const ContentCache answers(*store);
  std::atomic<bool> done = false;
  std::atomic<int> wrong = 0;
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      while (!done) {
        const auto state = store->snapshot();
        const Content notes = findArticle(*state, "notes").value();
        if (answers.bodyHtml(*state, notes)->identity() != renderMarkdown(notes.body)) ++wrong;
        const auto rendered = answers.renderedArticle(*state, "notes", testing_web::everyone());
        if (!rendered || (*rendered)->identity().find("\"bodyHtml\"") == std::string::npos) ++wrong;
      }
    });
  }
  for (int n = 0; n < 200; ++n) {
    Content changed = findArticle(*store->snapshot(), "notes").value();
    changed.body = "## Revision " + std::to_string(n) + "\n\n- *item*";
    ASSERT_TRUE(store->update(changed, {}, nullptr).has_value());
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace vemra
