#include "json/json_writer.hpp"

#include <array>
#include <charconv>
#include <cstring>

#include "base/text.hpp"

namespace vemra::json {
namespace {

// ASCII bytes written as they are; every other ASCII byte needs an escape.
constexpr std::array<bool, 128> kSafe = [] {
  std::array<bool, 128> safe{};
  for (int c = 0x20; c < 0x80; ++c) safe[c] = true;
  for (const char c : {'"', '\\', '<', '>', '&'}) safe[static_cast<unsigned char>(c)] = false;
  return safe;
}();

void appendEscape(std::string& out, unsigned char c) {
  // Characters with a two-character escape, and the letter that follows the backslash.
  static constexpr std::string_view kShort = "\"\\\b\f\n\r\t";
  static constexpr std::string_view kLetter = "\"\\bfnrt";
  if (const std::size_t i = kShort.find(static_cast<char>(c)); i != std::string_view::npos) {
    out.push_back('\\');
    out.push_back(kLetter[i]);
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
  out.append(escape, sizeof escape);
}

// Whether none of the eight bytes of w needs more than copying: no byte below 0x20 or above 0x7F
// and none of '"', '\\', '<', '>', '&'. Word-wide tests for a zero byte; a borrow can only make
// them report a byte that needs care where there is none, never the other way round.
bool plainWord(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  const auto hasByte = [w](unsigned char c) {
    const std::uint64_t x = w ^ (kOnes * c);
    return (x - kOnes) & ~x & kHigh;
  };
  const std::uint64_t special = (w & kHigh) | ((w - kOnes * 0x20) & ~w & kHigh) | hasByte('"') |
                                hasByte('\\') | hasByte('<') | hasByte('>') | hasByte('&');
  return special == 0;
}

std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <class Int>
void appendInteger(std::string& out, Int value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

}  // namespace

void appendString(std::string& out, std::string_view s) {
  out.push_back('"');
  const char* p = s.data();
  const char* const end = p + s.size();
  const char* run = p;  // start of the bytes that go out unchanged
  while (p < end) {
    // Plain ASCII text, the common case, goes eight bytes at a time.
    while (end - p >= 8 && plainWord(load8(p))) p += 8;
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      if (kSafe[c]) {
        ++p;
        continue;
      }
      out.append(run, p);
      appendEscape(out, c);
      run = ++p;
      continue;
    }
    const text::CodePoint cp = text::decodeFirst({p, static_cast<std::size_t>(end - p)});
    if (cp.valid && cp.value != 0x2028 && cp.value != 0x2029) {
      p += cp.length;
      continue;
    }
    out.append(run, p);
    if (!cp.valid) {
      out.append(text::kReplacement);
    } else {
      // Line and paragraph separators end lines in script source.
      out.append(cp.value == 0x2028 ? "\\u2028" : "\\u2029");
    }
    p += cp.length;
    run = p;
  }
  out.append(run, p);
  out.push_back('"');
}

Writer::Writer(std::string& out, Style style) : out_(out), style_(style) {}

Writer::Writer(std::string& out, Style style, std::size_t depth, bool firstElement)
    : out_(out), style_(style), open_(depth, true) {
  if (!open_.empty()) open_.back() = !firstElement;
}

void Writer::newlineAndIndent() {
  out_.push_back('\n');
  out_.append(2 * open_.size(), ' ');
}

void Writer::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (open_.empty()) return;
  // An array element.
  if (open_.back()) out_.push_back(',');
  open_.back() = true;
  if (style_ == Style::Indented) newlineAndIndent();
}

void Writer::open(char bracket) {
  beforeValue();
  out_.push_back(bracket);
  open_.push_back(false);
}

void Writer::close(char bracket) {
  const bool any = open_.back();
  open_.pop_back();
  if (any && style_ == Style::Indented) newlineAndIndent();
  out_.push_back(bracket);
}

void Writer::beginObject() { open('{'); }
void Writer::endObject() { close('}'); }
void Writer::beginArray() { open('['); }
void Writer::endArray() { close(']'); }

void Writer::key(std::string_view name) {
  if (open_.back()) out_.push_back(',');
  open_.back() = true;
  if (style_ == Style::Indented) newlineAndIndent();
  appendString(out_, name);
  out_.append(style_ == Style::Indented ? ": " : ":");
  afterKey_ = true;
}

void Writer::string(std::string_view value) {
  beforeValue();
  appendString(out_, value);
}

void Writer::boolean(bool value) {
  beforeValue();
  out_.append(value ? "true" : "false");
}

void Writer::integer(std::int64_t value) {
  beforeValue();
  appendInteger(out_, value);
}

void Writer::unsignedInteger(std::uint64_t value) {
  beforeValue();
  appendInteger(out_, value);
}

void Writer::null() {
  beforeValue();
  out_.append("null");
}

void Writer::raw(std::string_view encoded) {
  beforeValue();
  out_.append(encoded);
}

void Writer::time(const Time& value) {
  beforeValue();
  out_.push_back('"');
  if (!appendRfc3339(out_, value)) {
    ok_ = false;
    return;
  }
  out_.push_back('"');
}

}  // namespace vemra::json
