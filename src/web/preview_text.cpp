#include "web/preview_text.hpp"

#include <array>
#include <utility>

#include "base/text.hpp"

namespace vemra::web {
namespace {

constexpr std::array<std::pair<std::string_view, char>, 5> kReferences{
    {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};

// The character data of html, elements dropped and references read back; every element counts
// as white space, so that "<li>one</li><li>two</li>" keeps its words apart.
std::string characterData(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  for (std::size_t at = 0; at < html.size();) {
    if (html[at] == '<') {
      const std::size_t close = html.find('>', at);
      if (close == std::string_view::npos) break;
      out.push_back(' ');
      at = close + 1;
      continue;
    }
    bool read = false;
    for (const auto& [reference, character] : kReferences) {
      if (html.substr(at).starts_with(reference)) {
        out.push_back(character);
        at += reference.size();
        read = true;
        break;
      }
    }
    if (!read) out.push_back(html[at++]);
  }
  return out;
}

// The first paragraph of rendered HTML, or the whole when it has none.
std::string_view firstParagraph(std::string_view html) {
  const std::size_t open = html.find("<p>");
  if (open == std::string_view::npos) return html;
  const std::size_t close = html.find("</p>", open);
  return html.substr(open + 3, close == std::string_view::npos ? close : close - open - 3);
}

// text up to the end of its first sentence (a full stop, question or exclamation mark followed
// by a space), or the whole.
std::string_view firstSentence(std::string_view text) {
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    const char c = text[at];
    if ((c == '.' || c == '?' || c == '!') && text[at + 1] == ' ') return text.substr(0, at + 1);
  }
  return text;
}

// text cut at the last space within kMaxPreviewBytes (never inside a character), ended by an
// ellipsis when cut.
std::string cutToPreview(std::string_view text) {
  if (text.size() <= kMaxPreviewBytes) return std::string(text);
  std::size_t end = text.rfind(' ', kMaxPreviewBytes);
  if (end == std::string_view::npos || end == 0) {
    end = kMaxPreviewBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  }
  return std::string(text.substr(0, end)) + "…";
}

}  // namespace

std::string plainText(std::string_view html) {
  const std::string data = characterData(html);
  std::string out;
  for (const std::string_view word : text::words(data)) {
    if (!out.empty()) out.push_back(' ');
    out.append(word);
  }
  return out;
}

std::string previewDescription(const content::Content& article, std::string_view bodyHtml) {
  if (!text::trim(article.summary).empty()) return article.summary;
  return cutToPreview(firstSentence(plainText(firstParagraph(bodyHtml))));
}

}  // namespace vemra::web
