#include "json/json_reader.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <charconv>
#include <utility>

#include "base/text.hpp"

namespace vemra::json {
namespace {

using boost::json::error_code;
using boost::json::string_view;

// Builds the Value tree from the parser's events. Containers being filled wait on a stack; a
// member is added when its key arrives, and its value filled in when the value is complete.
// Stops with an error once more than `maxValues` values are complete.
class TreeBuilder {
 public:
  explicit TreeBuilder(std::size_t maxValues, const PieceVisitor* pieces = nullptr)
      : valuesLeft_(maxValues), pieces_(pieces) {}

  static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }

  bool on_object_begin(error_code&) { return open(Kind::Object); }
  bool on_object_end(std::size_t, error_code& ec) { return close(ec); }
  bool on_array_begin(error_code&) { return open(Kind::Array); }
  bool on_array_end(std::size_t, error_code& ec) { return close(ec); }

  bool on_key_part(string_view s, std::size_t, error_code&) { return part(s); }
  bool on_key(string_view s, std::size_t, error_code&) {
    open_.back().members.push_back(Member{takeString(s), Value{}});
    return true;
  }
  bool on_string_part(string_view s, std::size_t, error_code&) { return part(s); }
  bool on_string(string_view s, std::size_t, error_code& ec) {
    Value v;
    v.kind = Kind::String;
    v.text = takeString(s);
    return add(std::move(v), ec);
  }

  bool on_number_part(string_view s, error_code&) { return part(s); }
  bool on_int64(std::int64_t, string_view s, error_code& ec) { return number(s, ec); }
  bool on_uint64(std::uint64_t, string_view s, error_code& ec) { return number(s, ec); }
  bool on_double(double, string_view s, error_code& ec) { return number(s, ec); }

  bool on_bool(bool b, error_code& ec) {
    Value v;
    v.kind = Kind::Boolean;
    v.boolean = b;
    return add(std::move(v), ec);
  }
  bool on_null(error_code& ec) { return add(Value{}, ec); }

  // Comments are not enabled; the parser still needs the handlers.
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }

  Value root;

 private:
  bool part(string_view s) {
    pending_.append(s.data(), s.size());
    return true;
  }

  // The whole text of a token whose last piece is s; strings get invalid bytes replaced.
  std::string takeText(string_view s) {
    if (pending_.empty()) return std::string(s.data(), s.size());
    pending_.append(s.data(), s.size());
    std::string whole = std::move(pending_);
    pending_.clear();
    return whole;
  }
  std::string takeString(string_view s) {
    std::string whole = takeText(s);
    return text::isValidUtf8(whole) ? whole : text::toValidUtf8(whole);
  }

  bool number(string_view s, error_code& ec) {
    Value v;
    v.kind = Kind::Number;
    v.text = takeText(s);
    return add(std::move(v), ec);
  }

  bool open(Kind kind) {
    open_.emplace_back().kind = kind;
    return true;
  }
  bool close(error_code& ec) {
    Value done = std::move(open_.back());
    open_.pop_back();
    return add(std::move(done), ec);
  }
  bool add(Value v, error_code& ec) {
    if (valuesLeft_ == 0) {
      ec = !open_.empty() && open_.back().kind == Kind::Object
               ? boost::json::error::object_too_large
               : boost::json::error::array_too_large;
      return false;
    }
    --valuesLeft_;
    if (pieces_ != nullptr && open_.size() == 2 && open_[0].kind == Kind::Object &&
        open_[1].kind == Kind::Array) {
      const std::size_t member = open_[0].members.size() - 1;
      (*pieces_)(member, open_[0].members.back().key, v);
      return true;
    }
    if (open_.empty()) {
      root = std::move(v);
    } else if (Value& parent = open_.back(); parent.kind == Kind::Object) {
      parent.members.back().value = std::move(v);
    } else {
      parent.elements.push_back(std::move(v));
    }
    return true;
  }

  std::vector<Value> open_;
  std::string pending_;
  std::size_t valuesLeft_;
  const PieceVisitor* pieces_;  // null: every value stays in the tree
};

using Parser = boost::json::basic_parser<TreeBuilder>;

// A value takes about a hundred bytes in the tree and as little as two in the text, so a request
// body is bounded in values too: far more than any record holds, and a tree of at most a few
// megabytes. Documents (the content file) are the system's own and are not bounded.
constexpr std::size_t kMaxBodyValues = 10'000;
constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

boost::json::parse_options options() {
  boost::json::parse_options o;
  // Deep enough for any record; bounded so that hostile nesting cannot exhaust the stack.
  o.max_depth = 1000;
  o.allow_invalid_utf8 = true;
  return o;
}

// The offset of the byte at which parsing text fails: found by feeding it one byte at a time,
// so the parser stops at the offending byte; the end of text when the document is cut short.
std::size_t errorOffset(std::string_view text) {
  Parser parser(options(), kUnbounded);
  error_code ec;
  for (std::size_t i = 0; i < text.size(); ++i) {
    parser.write_some(true, text.data() + i, 1, ec);
    if (ec) return i;
  }
  return text.size();
}

// The value of the escape "\uXXXX" at text[i], or -1 when there is none.
int unicodeEscapeAt(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int value = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const char c = text[k];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The parser refuses an escaped UTF-16 surrogate without its partner ("\ud800"), while every other
// invalid text in a string reads as U+FFFD; such escapes are rewritten as "\ufffd" first, which
// keeps every offset. Text without surrogate escapes is returned as it is, uncopied.
std::string_view withLoneSurrogatesReplaced(std::string_view text, std::string& copy) {
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!inString) {
      inString = c == '"';
      continue;
    }
    if (c == '"') {
      inString = false;
    } else if (c == '\\') {
      const int value = unicodeEscapeAt(text, i);
      if (value >= 0xD800 && value <= 0xDFFF) {
        const bool paired = value <= 0xDBFF && unicodeEscapeAt(text, i + 6) >= 0xDC00 &&
                            unicodeEscapeAt(text, i + 6) <= 0xDFFF;
        if (paired) {
          i += 11;
          continue;
        }
        if (copy.empty()) copy.assign(text);
        copy.replace(i + 2, 4, "fffd");
      }
      i += value >= 0 ? 5 : 1;
    }
  }
  return copy.empty() ? text : std::string_view(copy);
}

Error parseError(std::string_view what, std::size_t offset) {
  return Error{std::string(what) + " at offset " + std::to_string(offset)};
}

// parseDocument, handing the elements of the top-level object's arrays to `pieces` when not null.
Result<Value> parseWhole(std::string_view text, const PieceVisitor* pieces) {
  std::string rewritten;
  text = withLoneSurrogatesReplaced(text, rewritten);
  Parser parser(options(), kUnbounded, pieces);
  error_code ec;
  const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  if (ec) return std::unexpected(parseError(ec.message(), errorOffset(text)));
  if (used < text.size()) {
    return std::unexpected(parseError(error_code(boost::json::error::extra_data).message(), used));
  }
  return std::move(parser.handler().root);
}

}  // namespace

Result<Value> parseFirst(std::string_view body) {
  std::string rewritten;
  body = withLoneSurrogatesReplaced(body, rewritten);
  Parser parser(options(), kMaxBodyValues);
  error_code ec;
  parser.write_some(false, body.data(), body.size(), ec);
  if (ec) return fail(ec.message());
  return std::move(parser.handler().root);
}

Result<Value> parseDocument(std::string_view text) { return parseWhole(text, nullptr); }

Result<Value> parseDocumentInPieces(std::string_view text, const PieceVisitor& pieces) {
  return parseWhole(text, &pieces);
}

std::size_t fieldIndex(std::string_view name, std::span<const std::string_view> keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == name) return i;
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (text::equalFold(keys[i], name)) return i;
  }
  return keys.size();
}

bool forEachField(const Value& object, std::span<const std::string_view> keys,
                  const std::function<bool(std::size_t keyIndex, const Value& value)>& visit) {
  for (const Member& member : object.members) {
    const std::size_t match = fieldIndex(member.key, keys);
    if (match != keys.size() && !visit(match, member.value)) return false;
  }
  return true;
}

bool readString(const Value& v, std::string& field) {
  if (v.kind == Kind::String) field = v.text;
  return v.kind == Kind::String || v.kind == Kind::Null;
}

bool readBool(const Value& v, bool& field) {
  if (v.kind == Kind::Boolean) field = v.boolean;
  return v.kind == Kind::Boolean || v.kind == Kind::Null;
}

bool readUnsigned(const Value& v, std::uint64_t& field) {
  if (v.kind == Kind::Null) return true;
  if (v.kind != Kind::Number) return false;
  const char* const end = v.text.data() + v.text.size();
  std::uint64_t n = 0;
  // from_chars takes no sign for an unsigned type and stops at a fraction or an exponent.
  const auto r = std::from_chars(v.text.data(), end, n);
  if (r.ec != std::errc() || r.ptr != end) return false;
  field = n;
  return true;
}

bool readTime(const Value& v, Time& field) {
  if (v.kind == Kind::Null) return true;
  if (v.kind != Kind::String) return false;
  const std::optional<Time> t = parseRfc3339(v.text);
  if (!t) return false;
  field = *t;
  return true;
}

bool readOptionalTime(const Value& v, std::optional<Time>& field) {
  if (v.kind == Kind::Null) {
    field.reset();
    return true;
  }
  Time t;
  if (!readTime(v, t)) return false;
  field = t;
  return true;
}

bool readStringList(const Value& v, std::optional<std::vector<std::string>>& field) {
  if (v.kind == Kind::Null) {
    field.reset();
    return true;
  }
  if (v.kind != Kind::Array) return false;
  std::vector<std::string> list(v.elements.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A null element stays the empty string.
    if (!readString(v.elements[i], list[i])) return false;
  }
  field = std::move(list);
  return true;
}

bool readStringMap(const Value& v, std::map<std::string, std::string>& field) {
  if (v.kind == Kind::Null) {
    field.clear();
    return true;
  }
  if (v.kind != Kind::Object) return false;
  for (const Member& member : v.members) {
    std::string value;  // a null value stays the empty string
    if (!readString(member.value, value)) return false;
    field.insert_or_assign(member.key, std::move(value));
  }
  return true;
}

}  // namespace vemra::json
