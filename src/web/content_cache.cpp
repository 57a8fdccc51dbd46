#include "web/content_cache.hpp"

#include <charconv>

#include "base/text.hpp"
#include "content/content_json.hpp"
#include "content/content_query.hpp"
#include "content/content_tag.hpp"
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

// The reply body of what write(writer) writes compactly, or null when a time cannot be encoded;
// with `tagged`, carrying the article tag of what was written.
template <class Write>
ContentCache::Text encoded(Write write, bool tagged = false) {
  std::string text;
  json::Writer writer(text);
  write(writer);
  if (!writer.ok()) return nullptr;
  std::string tag = tagged ? content::articleTagOf(text) : std::string();
  text.push_back('\n');
  return std::make_shared<const http::CodedBody>(std::move(text), std::move(tag));
}

// The held answer for key made from `state`, or else the one encode() makes from it, then held;
// an empty key holds nothing. Errors pass through and are not held.
template <class Encode>
Result<ContentCache::Text> cached(AnswerCache& answers, const std::string& key,
                                  const content::ContentState& state, Encode encode) {
  if (key.empty()) return encode();
  if (ContentCache::Text hit = answers.find(key, state.version())) return hit;
  Result<ContentCache::Text> text = encode();
  if (text && *text) answers.insert(key, *text, state.version());
  return text;
}

}  // namespace

void ContentCache::appendView(std::string& key, const content::ContentState& state,
                              const content::Viewer& viewer) const {
  if (content::seesPrivateWork(viewer)) {
    key.clear();  // held for nobody
  } else {
    appendKeyNumber(key, epoch_.at(state, viewer.now));
  }
}

Result<ContentCache::Text> ContentCache::article(std::string_view slug,
                                                 const content::Viewer& viewer) const {
  const auto state = store_.snapshot();
  // Keyed by the slug the state will be searched for (findArticle checks it) and the view.
  thread_local std::string key;
  key.assign("g");
  key.append(text::trimLower(slug));
  key.push_back(',');
  appendView(key, *state, viewer);
  return cached(answers_, key, *state, [&]() -> Result<Text> {
    const auto article = content::findArticle(*state, slug);
    if (!article) return std::unexpected(article.error());
    // Exactly as an unknown slug, so that nothing tells that it exists.
    if (!content::maySee(*article, viewer)) {
      return fail(ErrorKind::NotFound, "content not found");
    }
    return encoded([&](json::Writer& w) { content::writeContent(w, *article); }, true);
  });
}

Result<ContentCache::Text> ContentCache::page(std::int64_t limit, std::int64_t offset,
                                              std::string_view category, std::string_view status,
                                              std::span<const std::string> badges,
                                              std::span<const std::string> words,
                                              const content::Viewer& viewer) const {
  // Keyed by the filters in normal form, so that the ways of asking for them share an answer, by
  // the page as asked, which the answer echoes, and by the view.
  content::PageQuery q = content::pageQuery(limit, offset, category, status, badges);
  q.viewer = viewer;
  const auto state = store_.snapshot();
  thread_local std::string key;
  key.assign("l");
  appendKeyNumber(key, limit);
  appendKeyNumber(key, offset);
  appendKeyPart(key, q.category);
  appendKeyPart(key, q.status);
  appendKeyNumber(key, q.badges.size());
  for (const std::string& badge : q.badges) appendKeyPart(key, badge);
  for (const std::string& word : words) appendKeyPart(key, word);
  appendView(key, *state, viewer);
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
