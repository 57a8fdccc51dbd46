#pragma once
// Text placed in HTML and XML documents (feeds, sitemaps, link previews), where the text comes
// from articles and so from any author.

#include <string>
#include <string_view>

namespace vemra::web {

// Appends s as character data that is safe both in element content and in a quoted attribute
// value: & < > " ' written as character references, each byte that is not valid UTF-8 as U+FFFD,
// and the characters XML 1.0 forbids (controls other than tab, line feed and carriage return;
// U+FFFE and U+FFFF) left out.
void appendMarkupEscaped(std::string& out, std::string_view s);

}  // namespace vemra::web
