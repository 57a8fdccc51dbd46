/*
 * Builds JSON by appending straight to the caller's string, compact or indented. Each value first
 * goes through beforeValue, which places commas and line breaks from open_, a stack with one flag
 * per open container that tells whether it already has a member. For object members key does that
 * work and sets afterKey_, so the value that follows adds no separator. The caller must pair each
 * begin with its end and write a key before each value in an object.
 */
#include "platform/json_writer.hpp"

#include <array>
#include <charconv>

#include "platform/text.hpp"

namespace vemra::json {
namespace {

// ASCII bytes written as they are; every other ASCII byte needs an escape.
constexpr std::array<bool, 128> kSafe = [] {
  std::array<bool, 128> safe{};
  for (int c = 0x20; c < 0x80; ++c) safe[c] = true;
  // JSON allows '<', '>' and '&' as they are; escaping them keeps a string from forming markup
  // when the output is embedded in HTML.
  for (const char c : {'"', '\\', '<', '>', '&'}) safe[static_cast<unsigned char>(c)] = false;
  return safe;
}();

void appendEscape(std::string& out, unsigned char c) {
  // Characters with a two-character escape, and the letter that follows the backslash.
  static constexpr std::string_view kShort = "\"\\\b\f\n\r\t";
  static constexpr std::string_view kLetter = "\"\\bfnrt";
  // The two tables run in parallel: a newline is at index 4 of kShort, and index 4 of kLetter is
  // 'n'.
  if (const std::size_t i = kShort.find(static_cast<char>(c)); i != std::string_view::npos) {
    out.push_back('\\');
    out.push_back(kLetter[i]);
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
  out.append(escape, sizeof escape);
}

template <class Int>
void appendInteger(std::string& out, Int value) {
  // The longest 64-bit values take 20 characters, so to_chars cannot run out of room.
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
  // Pushed after beforeValue, which must mark the parent container, not this one.
  open_.push_back(false);
}

void Writer::close(char bracket) {
  const bool any = open_.back();
  open_.pop_back();
  // The pop comes first so that the bracket lines up with the parent's level; an empty container
  // stays on one line, as [] or {}.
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

void Writer::time(const Time& value) {
  beforeValue();
  out_.push_back('"');
  if (!appendRfc3339(out_, value)) {
    // The opening quote is already written, so after a failure the text is incomplete and ok_
    // records it.
    ok_ = false;
    return;
  }
  out_.push_back('"');
}

}  // namespace vemra::json
