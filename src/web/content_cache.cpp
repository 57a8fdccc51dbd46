#include "web/content_cache.hpp"

#include <charconv>
#include <optional>

#include "base/text.hpp"
#include "content/content_json.hpp"
#include "content/content_query.hpp"
#include "content/content_tag.hpp"
#include "content/markdown.hpp"
#include "json/json_writer.hpp"

namespace vemra::web {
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

// What write(writer) writes compactly, or nothing when a time cannot be encoded.
template <class Write>
std::optional<std::string> compact(Write write) {
  std::string text;
  json::Writer writer(text);
  write(writer);
  if (!writer.ok()) return std::nullopt;
  return text;
}

// The reply body of what write(writer) writes compactly, or null when a time cannot be encoded;
// with `tagged`, carrying the article tag of what was written.
template <class Write>
ContentCache::Text encoded(Write write, bool tagged = false) {
  std::optional<std::string> text = compact(write);
  if (!text) return nullptr;
  std::string tag = tagged ? content::articleTagOf(*text) : std::string();
  text->push_back('\n');
  return std::make_shared<const http::CodedBody>(std::move(*text), std::move(tag));
}

// The held answer for key made from `state`, or else the one encode() makes from it, then held.
// Errors pass through and are not held.
template <class Encode>
Result<ContentCache::Text> cached(AnswerCache& answers, const std::string& key,
                                  const content::ContentState& state, Encode encode) {
  if (ContentCache::Text hit = answers.find(key, state.version())) return hit;
  Result<ContentCache::Text> text = encode();
  if (text && *text) answers.insert(key, *text, state.version());
  return text;
}

}  // namespace

Result<ContentCache::Text> ContentCache::article(std::string_view slug) const {
  // Keyed by the slug the state will be searched for; findArticle checks it.
  thread_local std::string key;
  key.assign("g");
  key.append(text::trimLower(slug));
  const auto state = store_.snapshot();
  return cached(answers_, key, *state, [&]() -> Result<Text> {
    const auto article = content::findArticle(*state, slug);
    if (!article) return std::unexpected(article.error());
    return encoded([&](json::Writer& w) { content::writeContent(w, *article); }, true);
  });
}

Result<ContentCache::Text> ContentCache::renderedArticle(std::string_view slug) const {
  return renderedArticle(*store_.snapshot(), slug);
}

Result<ContentCache::Text> ContentCache::renderedArticle(const content::ContentState& state,
                                                         std::string_view slug) const {
  thread_local std::string key;
  key.assign("r");
  key.append(text::trimLower(slug));
  return cached(answers_, key, state, [&]() -> Result<Text> {
    const auto article = content::findArticle(state, slug);
    if (!article) return std::unexpected(article.error());
    // Tagged as the article itself, whose version it shows, so that a save can be conditioned on
    // it.
    const auto plain = compact([&](json::Writer& w) { content::writeContent(w, *article); });
    if (!plain) return nullptr;
    const Text html = bodyHtml(state, *article);
    auto text =
        compact([&](json::Writer& w) { content::writeRendered(w, *article, html->identity()); });
    if (!text) return nullptr;
    text->push_back('\n');
    return std::make_shared<const http::CodedBody>(std::move(*text), content::articleTagOf(*plain));
  });
}

ContentCache::Text ContentCache::bodyHtml(const content::ContentState& state,
                                          const content::Content& article) const {
  thread_local std::string key;
  key.assign("h");
  key.append(article.slug);
  // Rendering cannot fail, so neither can this.
  return *cached(answers_, key, state, [&]() -> Result<Text> {
    return std::make_shared<const http::CodedBody>(content::renderMarkdown(article.body),
                                                   std::string());
  });
}

Result<ContentCache::Text> ContentCache::page(std::int64_t limit, std::int64_t offset,
                                              std::string_view category, std::string_view status,
                                              std::span<const std::string> badges,
                                              std::span<const std::string> words) const {
  // Keyed by the filters in normal form, so that the ways of asking for them share an answer, and
  // by the page as asked, which the answer echoes.
  const content::PageQuery q = content::pageQuery(limit, offset, category, status, badges);
  thread_local std::string key;
  key.assign("l");
  appendKeyNumber(key, limit);
  appendKeyNumber(key, offset);
  appendKeyPart(key, q.category);
  appendKeyPart(key, q.status);
  appendKeyNumber(key, q.badges.size());
  for (const std::string& badge : q.badges) appendKeyPart(key, badge);
  for (const std::string& word : words) appendKeyPart(key, word);
  const auto state = store_.snapshot();
  return cached(answers_, key, *state, [&]() -> Result<Text> {
    const std::vector<content::Content> items =
        words.empty() ? listArticles(*state, q) : content::searchArticles(*state, words, q);
    return encoded([&](json::Writer& w) {
      w.beginObject();
      w.key("items");
      w.beginArray();
      for (const content::Content& item : items) content::writeContent(w, item);
      w.endArray();
      w.key("limit");
      w.integer(limit);
      w.key("offset");
      w.integer(offset);
      w.endObject();
    });
  });
}

}  // namespace vemra::web
