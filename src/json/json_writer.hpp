#pragma once
// The system's one JSON encoder, used for responses, revision snapshots and the content file.
// It appends to a caller-owned buffer, so a request path can reuse one buffer for every reply.
//
// Escaping: quotation mark and backslash with a backslash; \b \f \n \r \t; other characters
// below U+0020 as \u00xx (lower-case hex); "<" ">" "&" as \u003c \u003e \u0026; U+2028 and U+2029
// as \u2028 and \u2029; every byte outside valid UTF-8 as U+FFFD; all else unescaped.
//
// Indented style: every object member and array element on its own line, two spaces per level,
// "key": value with one space, empty containers as {} and [], no line break after the last
// closing bracket. Compact style: no white space at all.
//
// Not thread-safe; one writer per document.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"

namespace vemra::json {

enum class Style { Compact, Indented };

class Writer {
 public:
  explicit Writer(std::string& out, Style style = Style::Compact);
  // A writer that continues a document written elsewhere, inside an array open `depth` levels
  // deep (the array itself counted): its next value is that array's next element, separated and
  // indented as the writer of the whole document would. `firstElement` when the array holds none
  // yet. Closing the enclosing containers is allowed.
  Writer(std::string& out, Style style, std::size_t depth, bool firstElement);

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // The key of the next object member; a value call must follow.
  void key(std::string_view name);

  void string(std::string_view value);
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsignedInteger(std::uint64_t value);
  void null();
  // A value already encoded in this writer's style, written as it is.
  void raw(std::string_view encoded);
  // An RFC 3339 string; a time appendRfc3339 refuses (a year outside 0 to 9999) makes the whole
  // document fail (see ok()).
  void time(const Time& value);

  // False once any value could not be encoded; the buffer's content is then unusable.
  bool ok() const { return ok_; }

 private:
  void beforeValue();
  void newlineAndIndent();
  void open(char bracket);
  void close(char bracket);

  std::string& out_;
  Style style_;
  bool ok_ = true;
  bool afterKey_ = false;
  // One entry per open container: whether it has an element yet.
  std::vector<bool> open_;
};

// Appends s as a JSON string literal, quotes included, with the escaping above.
void appendString(std::string& out, std::string_view s);

}  // namespace vemra::json
