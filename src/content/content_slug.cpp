#include "content/content_slug.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "base/sha256.hpp"
#include "base/text.hpp"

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
  if (!slug.empty()) return slug;
  slug = kFallbackSlug;
  if (text::trim(title).empty()) return slug;
  // Digests do not fail short of a broken library; the plain fallback then still makes a slug.
  if (const auto digest = sha256Hex(title)) slug += "-" + digest->substr(0, 8);
  return slug;
}

std::optional<NumberedSlug> numberedSlug(std::string_view slug) {
  const std::size_t hyphen = slug.rfind('-');
  if (hyphen == std::string_view::npos || hyphen == 0) return std::nullopt;
  const std::string_view digits = slug.substr(hyphen + 1);
  if (digits.empty() || digits.front() == '0') return std::nullopt;
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size() || number < 2) {
    return std::nullopt;
  }
  return NumberedSlug{slug.substr(0, hyphen), number};
}

std::string freeSlug(std::string_view base, const std::function<bool(std::string_view)>& taken,
                     std::uint64_t lastNumber) {
  if (!taken(base)) return std::string(base);
  for (std::uint64_t n = std::max<std::uint64_t>(2, lastNumber + 1);; ++n) {
    const std::string suffix = "-" + std::to_string(n);
    std::string slug(cutSlug(base, kMaxSlugBytes - suffix.size()));
    slug += suffix;
    if (!taken(slug)) return slug;
  }
}

}  // namespace vemra::content
