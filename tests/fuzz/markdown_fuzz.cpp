// Article bodies through the Markdown renderer: whatever the bytes, the HTML is valid UTF-8 and
// holds only the elements and attributes the renderer writes itself, with quoted values; no
// address of a link or image would run script or read local files; every heading has an id.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "content/markdown.hpp"
#include "fuzz/fuzz_check.hpp"
#include "support/layers.hpp"

namespace vemra::fuzzing {
namespace {

// The entry point renders the input once, walks the HTML from each "<" to the next ">" and hands
// what lies between to checkTag, which holds the name and attributes against these two lists. A
// broken property aborts through require, so the checks return nothing. An element or attribute
// that the renderer starts to write must be added here, or the target aborts on it.
constexpr std::array<std::string_view, 27> kElements{
    "p",     "h1",  "h2", "h3",  "h4",  "h5",    "h6", "em",    "strong",
    "code",  "pre", "a",  "img", "ul",  "ol",    "li", "table", "thead",
    "tbody", "tr",  "th", "td",  "del", "input", "hr", "br",    "blockquote"};
constexpr std::array<std::string_view, 12> kAttributes{
    "href",  "src",  "alt",     "title",    "id",         "class",
    "align", "type", "checked", "disabled", "aria-label", "start"};

template <std::size_t N>
bool oneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  for (const std::string_view known : names) {
    if (name == known) return true;
  }
  return false;
}

// Drops bytes up to 0x20 and lowers ASCII capitals before comparing, because browsers ignore tabs
// and line breaks inside a scheme: "Java\tScript:x" is compared as "javascript:x".
bool runsOrReadsFiles(std::string_view url) {
  std::string form;
  for (const char c : url) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
    // dropped.
    if (static_cast<unsigned char>(c) > 0x20) form.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return form.starts_with("javascript:") || form.starts_with("vbscript:") ||
         form.starts_with("file:");
}

// One start or end tag, `tag` without its angle brackets.
void checkTag(std::string_view tag) {
  if (tag.starts_with('/')) tag.remove_prefix(1);
  if (tag.ends_with('/')) tag.remove_suffix(1);
  const std::size_t nameEnd = tag.find(' ');
  const std::string_view name = tag.substr(0, nameEnd);
  require(oneOf(name, kElements), "only the renderer's elements");
  const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
  bool hasId = false;
  // A name with no blank after it leaves nothing to scan; substr(npos) would throw.
  std::string_view rest = nameEnd == std::string_view::npos ? "" : tag.substr(nameEnd);
  while (!rest.empty()) {
    require(rest.front() == ' ', "attributes apart by one blank");
    rest.remove_prefix(1);
    // "br /" reaches the loop as "br ", whose last blank has no attribute after it.
    if (rest.empty()) break;
    const std::size_t eq = rest.find("=\"");
    require(eq != std::string_view::npos, "every attribute has a quoted value");
    const std::string_view attribute = rest.substr(0, eq);
    require(oneOf(attribute, kAttributes), "only the renderer's attributes");
    // For id="a", eq is 2, close is 5 and the value is the one byte at 4.
    const std::size_t close = rest.find('"', eq + 2);
    require(close != std::string_view::npos, "every value is closed");
    const std::string_view value = rest.substr(eq + 2, close - eq - 2);
    if (attribute == "href" || attribute == "src") {
      require(!runsOrReadsFiles(value), "no address that runs script or reads files");
    }
    hasId = hasId || attribute == "id";
    rest.remove_prefix(close + 1);
  }
  require(!heading || tag.size() == 2 || hasId, "a heading's start tag has an id");
}

}  // namespace
}  // namespace vemra::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vemra::fuzzing::require;
  const std::string html =
      vemra::content::renderMarkdown({reinterpret_cast<const char*>(data), size});
  require(vemra::text::isValidUtf8(html), "the HTML is valid UTF-8");
  // Any "<" counts as a tag's start and the first ">" as its end, so the renderer must escape both
  // in text and values: title="a>b" would be cut at "a" and fail as unclosed.
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const std::size_t end = html.find('>', at);
    require(end != std::string::npos, "every tag is closed");
    vemra::fuzzing::checkTag(std::string_view(html).substr(at + 1, end - at - 1));
    at = end;
  }
  return 0;
}
