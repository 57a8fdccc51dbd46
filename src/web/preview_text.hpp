#pragma once
// The plain text that link previews show, taken from what the pages already hold: the site's
// title as the built document writes it, and an article's summary or rendered body.

#include <cstddef>
#include <string>
#include <string_view>

#include "content/content.hpp"

namespace vemra::web {

// A preview's description holds at most this many bytes (and an ellipsis when cut).
inline constexpr std::size_t kMaxPreviewBytes = 200;

// The text of HTML: elements dropped, the character references the Markdown renderer writes
// (&amp; &lt; &gt; &quot; &#39;) read back, white space runs made one space, trimmed.
std::string plainText(std::string_view html);

// The article's summary, or when it has none the first sentence of the first paragraph of its
// rendered body, cut at a word to kMaxPreviewBytes; empty when both are.
std::string previewDescription(const content::Content& article, std::string_view bodyHtml);

}  // namespace vemra::web
