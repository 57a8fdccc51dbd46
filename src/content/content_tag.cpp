/*
 * Turns bytes into quoted 64-bit digests. A stored article is encoded first and then takes the
 * same path as one already encoded, so both give the same tag.
 */
#include "content/content_tag.hpp"

#include <cstdint>

#include "content/content_json.hpp"
#include "json/json_writer.hpp"

namespace vemra::content {
namespace {

// The digest as 16 hexadecimal digits in quotes.
std::string quotedTag(std::uint64_t digest) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string tag(18, '"');
  // Filled from the lowest digit backwards between the two outer quotes, keeping leading zeros:
  // 0x1f gives fourteen zeros, then "1f".
  for (int i = 16; i >= 1; --i, digest >>= 4) tag[i] = kDigits[digest & 0xF];
  return tag;
}

}  // namespace

std::string entityTagOf(std::string_view document) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : document) {
    // Without the cast, bytes from 0x80 up could sign-extend and alter the upper bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return quotedTag(hash);
}

std::string articleTagOf(std::string_view encodedArticle) {
  return quotedTag(std::hash<std::string_view>{}(encodedArticle));
}

std::string articleTag(const Content& stored) {
  std::string encoded;
  json::Writer writer(encoded);
  writeHandedOut(writer, stored);
  return articleTagOf(encoded);
}

}  // namespace vemra::content
