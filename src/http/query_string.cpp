/*
 * Parses a raw query once into decoded name and value pairs, which the lookups then scan in order,
 * so duplicates keep their query order. Splitting comes before decoding, so an escaped "&" or "="
 * stays part of its name or value. The integer scan is separate and works on any text, such as a
 * value already decoded.
 */
#include "http/query_string.hpp"

#include <algorithm>

#include "http/url_text.hpp"

namespace vemra::http {

namespace {

// The byte length of the blank that `s` starts with, or 0. The line feed is not a blank here.
std::size_t blankLength(std::string_view s) {
  // Bytes are compared unsigned, since a plain char may be negative above 0x7F and would then
  // never equal 0xC2 or 0xE2.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return 0;
  const unsigned char b0 = byte(0);
  if (b0 == 0x09 || b0 == 0x0B || b0 == 0x0C || b0 == 0x0D || b0 == 0x20) return 1;
  // From here on the blanks are matched as UTF-8 sequences: U+0085 is C2 85 and U+00A0 is C2 A0.
  if (b0 == 0xC2 && s.size() >= 2) return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;
  if (s.size() < 3) return 0;
  const unsigned char b1 = byte(1);
  const unsigned char b2 = byte(2);
  if (b0 == 0xE1) return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
  if (b0 == 0xE2 && b1 == 0x80) {
    return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
  }
  if (b0 == 0xE2) return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
  if (b0 == 0xE3) return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
  return 0;
}

}  // namespace

std::optional<std::string> unescapeQueryComponent(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c != '%') {
      out.push_back(c);
    } else {
      // Both digits must lie inside the text: "%41" has size 3 and passes at i = 0, while "%4"
      // fails.
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = http::hexValue(s[i + 1]);
      const int lo = http::hexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    }
  }
  return out;
}

QueryValues::QueryValues(std::string_view raw) {
  // Parts are one more than the ampersands: 9,999 of them make 10,000 parts and are read, 10,000
  // make one too many.
  if (static_cast<std::size_t>(std::count(raw.begin(), raw.end(), '&')) >= kMaxQueryParts) return;
  while (!raw.empty()) {
    const std::size_t amp = raw.find('&');
    const std::string_view pair = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
    // The test sees the raw pair, so a literal ";" drops it while an escaped "%3B" is kept.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    const std::size_t eq = pair.find('=');
    auto name = unescapeQueryComponent(pair.substr(0, eq));
    if (!name) continue;
    auto value = unescapeQueryComponent(eq == std::string_view::npos ? std::string_view()
                                                                     : pair.substr(eq + 1));
    if (!value) continue;
    params_.push_back(Param{std::move(*name), std::move(*value)});
  }
}

bool QueryValues::has(std::string_view name) const {
  return std::any_of(params_.begin(), params_.end(),
                     [&](const Param& p) { return p.name == name; });
}

// The view points into the stored parameter, so it must not outlive this object.
std::string_view QueryValues::first(std::string_view name) const {
  for (const Param& p : params_) {
    if (p.name == name) return p.value;
  }
  return {};
}

std::vector<std::string> QueryValues::all(std::string_view name) const {
  std::vector<std::string> values;
  for (const Param& p : params_) {
    if (p.name == name) values.push_back(p.value);
  }
  return values;
}

std::optional<std::int64_t> scanInteger(std::string_view s) {
  // A line feed is not a blank, so one before the number (alone or after a carriage return)
  // leaves no digit to take and the scan fails.
  for (std::size_t blank = blankLength(s); blank != 0; blank = blankLength(s)) {
    s.remove_prefix(blank);
  }
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // The magnitude's bound: 2^63 for a negative value, 2^63 - 1 otherwise.
  const std::uint64_t bound = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  std::size_t digits = 0;
  for (; digits < s.size() && s[digits] >= '0' && s[digits] <= '9'; ++digits) {
    const auto d = static_cast<std::uint64_t>(s[digits] - '0');
    // Tested before multiplying, so the magnitude never passes the bound. For a positive value at
    // 922337203685477580, a next digit 7 gives (bound - 7) / 10 = 922337203685477580 and is taken;
    // 8 gives one less and is refused.
    if (magnitude > (bound - d) / 10) return std::nullopt;
    magnitude = magnitude * 10 + d;
  }
  if (digits == 0) return std::nullopt;
  // Negated while unsigned, because a magnitude of 2^63 has no positive signed counterpart; it
  // becomes the lowest 64-bit value.
  if (negative) return static_cast<std::int64_t>(0 - magnitude);
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace vemra::http
