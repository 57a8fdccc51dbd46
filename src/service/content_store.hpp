#pragma once
// The store interface of the HTTP layer. Implementations are safe for concurrent use from any
// number of threads without external synchronisation; everything they return is a copy.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "service/content.hpp"

namespace vemra {

class IContentService {
 public:
  virtual ~IContentService() = default;
  // Errors: "invalid slug", "content not found".
  virtual Result<Content> Get(std::string_view slug) const = 0;
  // One page in store order matching the filters; the store clamps the page and normalises the
  // filters.
  virtual Result<std::vector<Content>> List(std::int64_t limit, std::int64_t offset,
                                            std::string_view category, std::string_view status,
                                            std::span<const std::string> badges) const = 0;
  virtual Result<std::vector<Badge>> ListBadges() const = 0;
  virtual Result<std::vector<Category>> ListCategories() const = 0;
  // Updates without the owner rule.
  virtual Result<Content> Update(Content c) = 0;
};

// The optional capability of a store that applies the owner rule; the edit endpoint looks for it
// at run time.
class IUpdateAs {
 public:
  virtual ~IUpdateAs() = default;
  // Errors as Update, plus "you can only edit your own content" when actor is not the author.
  virtual Result<Content> UpdateAs(Content c, std::string_view actor) = 0;
};

// The optional capability of a store that hands out its answers already encoded as compact JSON,
// so that a reader need not copy and encode the articles on every request. Each text is immutable
// once handed out and is exactly the encoding of what Get or List answer at that moment (an empty
// badge list written as null). A null text means an article holds a time that cannot be encoded.
class IEncodedContent {
 public:
  using Text = std::shared_ptr<const std::string>;

  virtual ~IEncodedContent() = default;
  // The article object; errors as Get.
  virtual Result<Text> GetJson(std::string_view slug) const = 0;
  // The page's array of articles; arguments as List.
  virtual Result<Text> ListJson(std::int64_t limit, std::int64_t offset, std::string_view category,
                                std::string_view status,
                                std::span<const std::string> badges) const = 0;
};

}  // namespace vemra
