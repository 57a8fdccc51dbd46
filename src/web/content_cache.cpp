#include "web/content_cache.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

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

// The held answer for key made from `state`, or else the one encode() makes from it, then held;
// an empty key holds nothing. Errors pass through and are not held.
template <class Encode>
Result<ContentCache::Text> cached(AnswerCache& answers, const std::string& key,
                                  const content::ContentState& state, Encode encode) {
  if (key.empty()) return encode();
  if (ContentCache::Text hit = answers.find(key, generationOf(state))) return hit;
  Result<ContentCache::Text> text = encode();
  if (text && *text) answers.insert(key, *text, generationOf(state));
  return text;
}

// The end of a page's reply after its items: the page it echoes (integers as the writer writes
// them), and the line feed.
std::string pageEnd(std::int64_t limit, std::int64_t offset) {
  return ",\"limit\":" + std::to_string(limit) + ",\"offset\":" + std::to_string(offset) + "}\n";
}

}  // namespace

Generation generationOf(const content::ContentState& state) { return {state.version()}; }

void ContentCache::appendView(std::string& key, const content::ContentState& state,
                              const content::Viewer& viewer) const {
  if (content::seesPrivateWork(viewer)) {
    key.clear();  // held for nobody
  } else {
    key.push_back(',');
    appendKeyNumber(key, epoch_.at(state, viewer.now));
  }
}

namespace {

// The article of the slug as the viewer may see it; one the viewer may not see is answered
// exactly as an unknown slug, so that nothing tells that it exists.
Result<content::Content> articleForViewer(const content::ContentState& state, std::string_view slug,
                                          const content::Viewer& viewer) {
  auto article = content::findArticle(state, slug);
  if (article && !content::maySee(*article, viewer)) {
    return fail(ErrorKind::NotFound, "content not found");
  }
  return article;
}

}  // namespace

Result<ContentCache::Text> ContentCache::article(std::string_view slug,
                                                 const content::Viewer& viewer) const {
  const auto state = store_.snapshot();
  // Keyed by the slug the state will be searched for (findArticle checks it) and the view.
  thread_local std::string key;
  key.assign("g");
  key.append(text::trimLower(slug));
  appendView(key, *state, viewer);
  return cached(answers_, key, *state, [&]() -> Result<Text> {
    const auto article = articleForViewer(*state, slug, viewer);
    if (!article) return std::unexpected(article.error());
    return encoded([&](json::Writer& w) { content::writeContent(w, *article); }, true);
  });
}

Result<ContentCache::Text> ContentCache::renderedArticle(std::string_view slug,
                                                         const content::Viewer& viewer) const {
  return renderedArticle(*store_.snapshot(), slug, viewer);
}

Result<ContentCache::Text> ContentCache::renderedArticle(const content::ContentState& state,
                                                         std::string_view slug,
                                                         const content::Viewer& viewer) const {
  thread_local std::string key;
  key.assign("r");
  key.append(text::trimLower(slug));
  appendView(key, state, viewer);
  return cached(answers_, key, state, [&]() -> Result<Text> {
    const auto article = articleForViewer(state, slug, viewer);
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
                                              std::span<const std::string> words,
                                              const content::Viewer& viewer) const {
  // Keyed by the question in normal form, so that the ways of asking for the same articles share
  // an answer: the page clamped, the filters normalised, the words in order without repeats (a
  // page holds the articles with every word, in store order).
  // Only what the viewer may see, held by the view as well.
  content::PageQuery q = content::pageQuery(limit, offset, category, status, badges);
  q.viewer = viewer;
  std::vector<std::string_view> wanted(words.begin(), words.end());
  std::ranges::sort(wanted);
  wanted.erase(std::ranges::unique(wanted).begin(), wanted.end());
  thread_local std::string key;
  key.assign("l");
  appendKeyNumber(key, q.limit);
  appendKeyNumber(key, q.offset);
  appendKeyPart(key, q.category);
  appendKeyPart(key, q.status);
  appendKeyNumber(key, q.badges.size());
  for (const std::string& badge : q.badges) appendKeyPart(key, badge);
  for (const std::string_view word : wanted) appendKeyPart(key, word);
  const auto state = store_.snapshot();
  appendView(key, *state, viewer);
  const auto held = cached(answers_, key, *state, [&]() -> Result<Text> {
    return encoded([&](json::Writer& w) {
      w.beginObject();
      w.key("items");
      w.beginArray();
      content::visitMatching(*state, words, q, [&](const content::Content& item) {
        content::writeHandedOut(w, item);
      });
      w.endArray();
      w.key("limit");
      w.integer(static_cast<std::int64_t>(q.limit));
      w.key("offset");
      w.integer(q.offset);
      w.endObject();
    });
  });
  if (!held || !*held || (limit == static_cast<std::int64_t>(q.limit) && offset == q.offset)) {
    return held;
  }
  // The page as asked differs from the one held only in the numbers it echoes at its end.
  const std::string& text = (*held)->identity();
  std::string echoed = text.substr(0, text.size() - pageEnd(q.limit, q.offset).size());
  echoed += pageEnd(limit, offset);
  return std::make_shared<const http::CodedBody>(std::move(echoed));
}

DatedDocuments::Document ContentCache::document(
    std::string_view key, const Time& now,
    const std::function<DatedDocuments::Made(const content::ContentState&)>& make) const {
  const auto state = store_.snapshot();
  const Generation generation{state->version(), epoch_.at(*state, now)};
  return documents_.get(key, generation, [&] { return make(*state); });
}

}  // namespace vemra::web
