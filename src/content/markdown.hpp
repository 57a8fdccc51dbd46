#pragma once
// Article bodies as HTML: CommonMark with tables, strikethrough, autolinks and task lists, parsed
// and rendered by the maintained cmark-gfm library. Safe by construction: raw HTML in a body is
// never passed through (it shows as the text it is), every text and attribute is escaped, and a
// link or image
// whose address would run script or read local files (javascript:, vbscript:, file:, and data:
// other than a PNG, GIF, JPEG or WebP image's) is dropped, its text kept. Headings carry ids made
// from their text, unique within the body, so that sections can be linked to; a task's box is
// named "done" or "to do". Pure; safe on any thread.

#include <string>
#include <string_view>

namespace vemra::content {

// The body's HTML fragment; bytes that are not valid UTF-8 read as U+FFFD.
std::string renderMarkdown(std::string_view body);

}  // namespace vemra::content
