// The query's form rules and the integer scan. Pairs written in the form (every byte outside
// letters and digits escaped, blanks as "+") read back as written, in order; any raw query
// parses without trouble; and the scan agrees with a plain reading of the same rules built on
// the text layer's white-space set.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "fuzz/fuzz_check.hpp"
#include "http/query_string.hpp"
#include "support/layers.hpp"

namespace vemra::fuzzing {
namespace {

void appendFormEscaped(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
}

// The input cut at NUL bytes into names and values, alternately.
std::vector<std::pair<std::string, std::string>> pairsOf(std::string_view in) {
  std::vector<std::pair<std::string, std::string>> pairs;
  bool name = true;
  while (!in.empty()) {
    const std::size_t cut = in.find('\0');
    const std::string_view part = in.substr(0, cut);
    if (name) {
      pairs.emplace_back(std::string(part), std::string());
    } else {
      pairs.back().second = part;
    }
    name = !name;
    in = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
  }
  return pairs;
}

void checkRoundTrip(std::string_view in) {
  const auto pairs = pairsOf(in);
  std::string raw;
  for (const auto& [name, value] : pairs) {
    if (!raw.empty()) raw.push_back('&');
    appendFormEscaped(raw, name);
    raw.push_back('=');
    appendFormEscaped(raw, value);
  }
  const QueryValues query(raw);
  require(query.size() == pairs.size(), "every well-formed pair is kept");
  for (const auto& [name, value] : pairs) {
    std::vector<std::string> want;
    for (const auto& p : pairs) {
      if (p.first == name) want.push_back(p.second);
    }
    require(query.has(name) && query.all(name) == want, "values read back in order");
    require(query.first(name) == want.front(), "the first value is the first one written");
  }
}

void checkRawQuery(std::string_view in) {
  const QueryValues query(in);
  std::size_t parts = 1;
  for (const char c : in) parts += c == '&';
  require(query.size() <= parts, "no more pairs than parts");
  const auto unescaped = unescapeQueryComponent(in);
  require(!unescaped || unescaped->size() <= in.size(), "decoding never lengthens");
}

// The scan spelled out: blanks are the text layer's white space except the line feed.
std::optional<std::int64_t> plainScan(std::string_view s) {
  while (!s.empty() && s.front() != '\n') {
    const std::size_t n = text::decodeFirst(s).length;
    if (!text::trim(s.substr(0, n)).empty()) break;
    s.remove_prefix(n);
  }
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  std::size_t digits = 0;
  __int128 value = 0;
  constexpr __int128 kMax = static_cast<__int128>(1) << 63;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') {
    value = value * 10 + (s[digits++] - '0');
    if (value > kMax) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  if (negative) value = -value;
  if (value >= kMax) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace
}  // namespace vemra::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemra;
  using namespace vemra::fuzzing;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  checkRoundTrip(in);
  checkRawQuery(in);
  const auto scanned = scanInteger(in);
  require(scanned == plainScan(in), "the scan follows its rules");
  if (scanned) require(scanInteger(std::to_string(*scanned)) == scanned, "decimal text scans back");
  return 0;
}
