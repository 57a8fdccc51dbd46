#include "content/content_slug.hpp"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace vemra::content {
namespace {

constexpr std::size_t kMaxSlugBytes = 200;
constexpr std::string_view kFallbackSlug = "article";

// The text decomposed with its marks stripped and its case folded, so that "É" reads as "e" and
// "ß" as "ss"; the text itself when it is not valid UTF-8 (its other bytes then separate words).
std::string foldedText(std::string_view text) {
  utf8proc_uint8_t* folded = nullptr;
  const auto length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                   static_cast<utf8proc_ssize_t>(text.size()), &folded,
                   static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT |
                                                  UTF8PROC_STRIPMARK | UTF8PROC_CASEFOLD));
  if (length < 0) return std::string(text);
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(folded, &std::free);
  return std::string(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
}

// `slug` cut to at most `limit` bytes, never ending in a hyphen.
std::string_view cutSlug(std::string_view slug, std::size_t limit) {
  slug = slug.substr(0, limit);
  while (!slug.empty() && slug.back() == '-') slug.remove_suffix(1);
  return slug;
}

}  // namespace

std::string slugFromTitle(std::string_view title) {
  std::string slug;
  bool separated = false;
  for (char ch : foldedText(title)) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    if (!kept) {
      separated = !slug.empty();
      continue;
    }
    // A word that would pass the limit is cut there; a hyphen never ends the slug.
    if (slug.size() + (separated ? 2 : 1) > kMaxSlugBytes) break;
    if (separated) slug.push_back('-');
    separated = false;
    slug.push_back(ch);
  }
  if (slug.empty()) slug = kFallbackSlug;
  return slug;
}

std::string freeSlug(std::string_view base, const std::function<bool(std::string_view)>& taken) {
  if (!taken(base)) return std::string(base);
  for (std::uint64_t n = 2;; ++n) {
    const std::string suffix = "-" + std::to_string(n);
    std::string slug(cutSlug(base, kMaxSlugBytes - suffix.size()));
    slug += suffix;
    if (!taken(slug)) return slug;
  }
}

}  // namespace vemra::content
