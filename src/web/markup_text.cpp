/*
 * Escapes text for HTML and XML one code point at a time, replacing invalid bytes and dropping
 * characters XML forbids.
 */
#include "web/markup_text.hpp"

#include "base/text.hpp"
#include "http/url_text.hpp"

namespace vemra::web {
namespace {

bool allowedInXml(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

void appendMarkupEscaped(std::string& out, std::string_view s) {
  while (!s.empty()) {
    const text::CodePoint c = text::decodeFirst(s);
    if (!c.valid) {
      out += text::kReplacement;
    } else if (allowedInXml(c.value)) {
      http::appendHtmlEscaped(out, s.substr(0, c.length));
    }
    // Also steps past forbidden characters, which reached neither branch above.
    s.remove_prefix(c.length);
  }
}

}  // namespace vemra::web
