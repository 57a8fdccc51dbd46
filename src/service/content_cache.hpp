#pragma once
// The encoded-answer cache as a layer over any store: it answers GetJson and ListJson from the
// store's Get and List, encoded once and then held by normalised question until the store's
// visible state next changes. The store tells it of every change (IStateListener), and no answer
// encoded before a change is handed out after it, so a reader never sees an older state after a
// newer one. Safe for concurrent use.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "service/answer_cache.hpp"
#include "service/content_store.hpp"

namespace vemra {

class ContentCache final : public IEncodedContent, public IStateListener {
 public:
  struct Budget {
    std::size_t bytes;
    std::size_t entries;
  };
  // Enough for every page and article a site's readers ask for in between two updates.
  static constexpr Budget kDefaultBudget{4 * 1024 * 1024, 4096};
  // Holds nothing: every answer is encoded afresh, for a store whose answers may change without
  // telling the layer.
  static constexpr Budget kNoBudget{0, 0};

  explicit ContentCache(std::shared_ptr<const IContentService> store,
                        Budget budget = kDefaultBudget)
      : store_(std::move(store)), answers_(budget.bytes, budget.entries) {}

  Result<Text> GetJson(std::string_view slug) const override;
  Result<Text> ListJson(std::int64_t limit, std::int64_t offset, std::string_view category,
                        std::string_view status, std::span<const std::string> badges,
                        std::span<const std::string> words) const override;

  void whileChanging(const std::function<void()>& change) override {
    answers_.clearAround(change);
  }

 private:
  const std::shared_ptr<const IContentService> store_;
  mutable AnswerCache answers_;
};

}  // namespace vemra
