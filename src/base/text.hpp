#pragma once
// Unicode text steps shared by every rule that normalises input: trimming of white space and
// simple lower-case mapping. Pure functions, safe on any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::text {

// Removes leading and trailing white space: U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000. Inner text is untouched.
std::string_view trim(std::string_view s);

// Maps every character by its Unicode simple lower-case mapping; each byte that is not part of
// valid UTF-8 becomes U+FFFD.
std::string toLower(std::string_view s);

// The search form of s: full Unicode case folding (so "Straße" and "STRASSE" agree), canonical
// decomposition, and every combining mark removed (so "Café" reads as "cafe"); each byte that is
// not part of valid UTF-8 becomes U+FFFD. Text and query folded alike compare by plain bytes.
std::string searchFold(std::string_view s);

// The words of s: the runs between white-space characters (the set trim removes), in order.
std::vector<std::string_view> words(std::string_view s);

// The entries of a comma-separated list, each trimmed, in order; a comma that ends the list
// starts no entry ("a," is one entry, ",a" two, the first empty; "" none).
std::vector<std::string_view> listEntries(std::string_view list);

// trim, then toLower: the normal form of names, slugs, statuses, categories and badges.
std::string trimLower(std::string_view s);

// s with each byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string toValidUtf8(std::string_view s);

// Whether a and b are equal under Unicode simple case folding, character by character (so
// "USERNAME" matches "username" and U+212A KELVIN SIGN matches "k"); an invalid byte counts as
// U+FFFD.
bool equalFold(std::string_view a, std::string_view b);

// The character at the start of a non-empty s. An invalid byte (a lone continuation byte, a
// truncated, overlong or surrogate sequence, or one beyond U+10FFFF) decodes as U+FFFD of length
// 1 with valid false, so that decoding resumes at the next byte.
struct CodePoint {
  char32_t value;
  std::size_t length;
  bool valid;
};
CodePoint decodeFirst(std::string_view s);

// Whether s is entirely valid UTF-8.
bool isValidUtf8(std::string_view s);

// The UTF-8 encoding of U+FFFD, which stands in for every invalid byte.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace vemra::text
