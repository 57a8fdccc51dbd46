#pragma once
// Documents made from a state (the feed, the sitemap), each held for the generation it was made
// from and dated by when its bytes last changed, so that a reader polling with If-Modified-Since
// sees every change, a removal included, though no article left in the document carries its
// time. Safe for concurrent use.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/time.hpp"
#include "http/coded_body.hpp"
#include "web/answer_cache.hpp"

namespace vemra::web {

class DatedDocuments {
 public:
  // A document's text and the latest update among the articles it shows.
  struct Made {
    std::string text;
    Time latest;
  };
  struct Document {
    // The text, tagged with its entity tag, and its compressed forms once asked for.
    std::shared_ptr<const http::CodedBody> body;
    Time lastModified;
    // False when the date cannot tell this text from the one before it (both changed within
    // one second): then only the entity tag answers "not modified".
    bool datable = true;
  };

  // At most this many documents are remembered; each site address has its own.
  static constexpr std::size_t kMaxDocuments = 64;

  // `hold`: whether texts are kept for their generation (else made on every request, dates
  // still remembered).
  explicit DatedDocuments(bool hold) : hold_(hold) {}

  // The document for key made from `generation`: the one held, or what make() gives, dated.
  Document get(std::string_view key, Generation generation, const std::function<Made()>& make);

 private:
  struct Held {
    Generation generation;
    Document document;
  };

  // `made` dated against what was held for its key before (`previous`, or null). Expects mu_.
  Document dated(Made made, const Held* previous) const;

  const bool hold_;
  std::mutex mu_;
  std::unordered_map<std::string, Held> held_;
  // When a remembered document was last forgotten: no document is dated before it, since a
  // change it showed may have gone unrecorded.
  Time forgottenAt_;
};

}  // namespace vemra::web
