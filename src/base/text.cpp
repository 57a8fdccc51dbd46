#include "base/text.hpp"

#include <utf8proc.h>

namespace vemra::text {
namespace {

bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The white-space characters outside ASCII, by their UTF-8 bytes: two-byte ones start with C2,
// three-byte ones with E1, E2 or E3.
bool isSpace2(unsigned char b0, unsigned char b1) {
  return b0 == 0xC2 && (b1 == 0x85 || b1 == 0xA0);
}

bool isSpace3(unsigned char b0, unsigned char b1, unsigned char b2) {
  switch (b0) {
    case 0xE1:  // U+1680
      return b1 == 0x9A && b2 == 0x80;
    case 0xE2:  // U+2000 to U+200A, U+2028, U+2029, U+202F; U+205F
      if (b1 == 0x80) return b2 <= 0x8A ? b2 >= 0x80 : (b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF);
      return b1 == 0x81 && b2 == 0x9F;
    case 0xE3:  // U+3000
      return b1 == 0x80 && b2 == 0x80;
    default:
      return false;
  }
}

// Length of the white-space character that starts at p (n bytes left), or 0.
std::size_t spaceAt(const unsigned char* p, std::size_t n) {
  if (isAsciiSpace(p[0])) return 1;
  if (n >= 2 && isSpace2(p[0], p[1])) return 2;
  if (n >= 3 && isSpace3(p[0], p[1], p[2])) return 3;
  return 0;
}

// Length of the white-space character that ends just before end (n bytes before it), or 0. A
// lead byte is never a continuation byte, so a matching suffix is always a whole character.
std::size_t spaceBefore(const unsigned char* end, std::size_t n) {
  if (isAsciiSpace(end[-1])) return 1;
  if (n >= 2 && isSpace2(end[-2], end[-1])) return 2;
  if (n >= 3 && isSpace3(end[-3], end[-2], end[-1])) return 3;
  return 0;
}

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

void appendCodePoint(std::string& out, char32_t c) {
  utf8proc_uint8_t buf[4];
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// s with each ASCII letter lower-cased, each other valid character appended by map(out, c), and
// each invalid byte replaced by U+FFFD. ASCII maps alike under every mapping used here.
template <class Map>
std::string mapCharacters(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      out.push_back(asciiLower(s[i]));
      ++i;
      continue;
    }
    const CodePoint c = decodeFirst(s.substr(i));
    if (c.valid) {
      map(out, c.value);
    } else {
      out.append(kReplacement);
    }
    i += c.length;
  }
  return out;
}

// Simple case folding of one character: characters that share a folded form are equal under
// case folding (K, k and KELVIN SIGN all fold to K).
char32_t fold(char32_t c) {
  const auto lower = utf8proc_tolower(static_cast<utf8proc_int32_t>(c));
  return static_cast<char32_t>(utf8proc_toupper(lower));
}

}  // namespace

CodePoint decodeFirst(std::string_view s) {
  utf8proc_int32_t c = 0;
  const auto n = utf8proc_iterate(bytes(s), static_cast<utf8proc_ssize_t>(s.size()), &c);
  if (n <= 0) return {0xFFFD, 1, false};
  return {static_cast<char32_t>(c), static_cast<std::size_t>(n), true};
}

bool isValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const CodePoint c = decodeFirst(s.substr(i));
    if (!c.valid) return false;
    i += c.length;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  const unsigned char* p = bytes(s);
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end) {
    const std::size_t n = spaceAt(p + begin, end - begin);
    if (n == 0) break;
    begin += n;
  }
  while (end > begin) {
    const std::size_t n = spaceBefore(p + end, end - begin);
    if (n == 0) break;
    end -= n;
  }
  return s.substr(begin, end - begin);
}

std::string toLower(std::string_view s) {
  return mapCharacters(s, [](std::string& out, char32_t c) {
    appendCodePoint(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
  });
}

std::string trimLower(std::string_view s) { return toLower(trim(s)); }

std::string searchFold(std::string_view s) {
  constexpr auto options =
      static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK);
  return mapCharacters(s, [](std::string& out, char32_t c) {
    // No character folds into more than a handful under these options; a count beyond the
    // buffer would leave it undefined, so at most its size is read.
    constexpr utf8proc_ssize_t kParts = 32;
    utf8proc_int32_t parts[kParts];
    int boundClass = 0;
    const auto n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), parts, kParts, options,
                                           &boundClass);
    for (utf8proc_ssize_t k = 0; k < n && k < kParts; ++k) {
      appendCodePoint(out, static_cast<char32_t>(parts[k]));
    }
  });
}

std::vector<std::string_view> listEntries(std::string_view list) {
  std::vector<std::string_view> entries;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    entries.push_back(trim(list.substr(0, comma)));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return entries;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> result;
  const unsigned char* p = bytes(s);
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t space = spaceAt(p + i, s.size() - i);
    if (space == 0) {
      ++i;
      continue;
    }
    if (i > start) result.push_back(s.substr(start, i - start));
    i += space;
    start = i;
  }
  if (start < s.size()) result.push_back(s.substr(start));
  return result;
}

std::string toValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t run = 0;  // start of the valid bytes not yet copied
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const CodePoint c = decodeFirst(s.substr(i));
    if (!c.valid) {
      out.append(s, run, i - run);
      out.append(kReplacement);
      run = i + 1;
    }
    i += c.length;
  }
  out.append(s, run, s.size() - run);
  return out;
}

bool equalFold(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca < 0x80 && cb < 0x80) {
      if (asciiLower(a[i]) != asciiLower(b[j])) return false;
      ++i;
      ++j;
      continue;
    }
    const CodePoint x = decodeFirst(a.substr(i));
    const CodePoint y = decodeFirst(b.substr(j));
    if (x.value != y.value && fold(x.value) != fold(y.value)) return false;
    i += x.length;
    j += y.length;
  }
  return i == a.size() && j == b.size();
}

}  // namespace vemra::text
