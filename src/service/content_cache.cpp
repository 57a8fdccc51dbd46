#include "service/content_cache.hpp"

#include <charconv>

#include "platform/json_writer.hpp"
#include "platform/text.hpp"
#include "service/content_json.hpp"
#include "service/content_query.hpp"
#include "service/content_tag.hpp"

namespace vemra {
namespace {

// A number in a cache key, ended by a comma.
template <class Int>
void appendKeyNumber(std::string& out, Int value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  out.push_back(',');
}

// Length-prefixed, so that no two questions share a cache key.
void appendKeyPart(std::string& key, std::string_view part) {
  appendKeyNumber(key, part.size());
  key.append(part);
}

// The reply body of what write(writer) writes compactly, or null when a time cannot be encoded;
// with `tagged`, carrying the article tag of what was written.
template <class Write>
IEncodedContent::Text encoded(Write write, bool tagged = false) {
  std::string text;
  json::Writer writer(text);
  write(writer);
  if (!writer.ok()) return nullptr;
  std::string tag = tagged ? articleTagOf(text) : std::string();
  text.push_back('\n');
  return std::make_shared<const http::CodedBody>(std::move(text), std::move(tag));
}

// The held answer for key, or else the one encode() makes from the store, held when the state
// did not change meanwhile. Errors of the store pass through and are not held.
template <class Encode>
Result<IEncodedContent::Text> cached(AnswerCache& answers, const std::string& key,
                                     Encode encode) {
  if (IEncodedContent::Text hit = answers.find(key)) return hit;
  // Taken before the store is read, so that an answer read from a state that changed meanwhile
  // is not held.
  const std::uint64_t generation = answers.generation();
  Result<IEncodedContent::Text> text = encode();
  if (text && *text) answers.insert(key, *text, generation);
  return text;
}

// The store's page, searched when there are words.
Result<std::vector<Content>> searched(const IContentService& store,
                                      std::span<const std::string> words, std::int64_t limit,
                                      std::int64_t offset, std::string_view category,
                                      std::string_view status,
                                      std::span<const std::string> badges) {
  if (words.empty()) return store.List(limit, offset, category, status, badges);
  const auto* search = dynamic_cast<const ISearchContent*>(&store);
  if (!search) return fail(ErrorKind::StorageFailure, "search unavailable");
  return search->Search(words, limit, offset, category, status, badges);
}

}  // namespace

Result<IEncodedContent::Text> ContentCache::GetJson(std::string_view slug) const {
  // Keyed by the slug the store will look for; the store checks it.
  thread_local std::string key;
  key.assign("g");
  key.append(text::trimLower(slug));
  return cached(answers_, key, [&]() -> Result<Text> {
    const auto article = store_->Get(slug);
    if (!article) return std::unexpected(article.error());
    return encoded([&](json::Writer& w) { writeContent(w, *article); }, true);
  });
}

Result<IEncodedContent::Text> ContentCache::ListJson(std::int64_t limit, std::int64_t offset,
                                                     std::string_view category,
                                                     std::string_view status,
                                                     std::span<const std::string> badges,
                                                     std::span<const std::string> words) const {
  // Keyed by the filters in normal form, so that the ways of asking for them share an answer, and
  // by the page as asked, which the answer echoes; the store is asked as the client asked.
  const PageQuery q = pageQuery(limit, offset, category, status, badges);
  thread_local std::string key;
  key.assign("l");
  appendKeyNumber(key, limit);
  appendKeyNumber(key, offset);
  appendKeyPart(key, q.category);
  appendKeyPart(key, q.status);
  appendKeyNumber(key, q.badges.size());
  for (const std::string& badge : q.badges) appendKeyPart(key, badge);
  for (const std::string& word : words) appendKeyPart(key, word);
  return cached(answers_, key, [&]() -> Result<Text> {
    const auto page = searched(*store_, words, limit, offset, category, status, badges);
    if (!page) return std::unexpected(page.error());
    return encoded([&](json::Writer& w) {
      w.beginObject();
      w.key("items");
      w.beginArray();
      for (const Content& item : *page) writeContent(w, item);
      w.endArray();
      w.key("limit");
      w.integer(limit);
      w.key("offset");
      w.integer(offset);
      w.endObject();
    });
  });
}

}  // namespace vemra
