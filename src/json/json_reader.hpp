#pragma once
// Reading JSON into records by the system's reading rules. A document is parsed into a small
// tree that keeps object members in document order, duplicates included, so that mapping members
// onto record fields can apply "exact name first, else ignoring letter case; the last match wins".
// Strings in the tree are valid UTF-8: an invalid byte inside a string is stored as U+FFFD.
// Numbers keep their literal text, so each target type applies its own range rules. Arrays and
// objects nest at most 1000 deep; deeper input fails rather than exhausting the stack.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/time.hpp"

namespace vemra::json {

enum class Kind { Null, Boolean, Number, String, Array, Object };

struct Member;

struct Value {
  Kind kind = Kind::Null;
  bool boolean = false;
  // The string's content, or the number's literal text.
  std::string text;
  std::vector<Value> elements;
  std::vector<Member> members;
};

struct Member {
  std::string key;
  Value value;
};

// Reads the first JSON value of a request body; leading white space is skipped and whatever
// follows the value is neither read nor examined. Fails on an empty or blank body, on malformed
// or truncated JSON, and on a value of more than 10,000 values counting every nested one (no
// record comes near; a tree that large would take far more memory than the body itself).
Result<Value> parseFirst(std::string_view body);

// Reads text that must be exactly one JSON value with only white space around it. Fails with the
// parser's message and the byte offset where it stopped ("syntax error at offset 17") on a
// syntax error, trailing data or empty input.
Result<Value> parseDocument(std::string_view text);

// What parseDocumentInPieces hands over: an element of an array that is the value of the member
// numbered `member` (from 0) of the document's object, whose key is `key`.
using PieceVisitor =
    std::function<void(std::size_t member, std::string_view key, const Value& element)>;

// parseDocument for a document too large to hold as one tree: each element of an array that is a
// member's value in the document's object is handed to `pieces` once complete and then dropped, so
// those arrays are empty in the result; everything else is as parseDocument reads it. A syntax
// error anywhere fails as parseDocument does, whatever was handed over before it.
Result<Value> parseDocumentInPieces(std::string_view text, const PieceVisitor& pieces);

// The index in `keys` of the key a member named `name` matches: the key equal to it, else the first
// key equal to it ignoring letter case; keys.size() when none.
std::size_t fieldIndex(std::string_view name, std::span<const std::string_view> keys);

// Visits the members of an object that name one of `keys`, in document order: a member matches
// the key equal to its name, else the first key equal to it ignoring letter case; members that
// match nothing are skipped. Visiting each match in order makes the last one win. Returns false
// as soon as visit returns false. `object` must be of kind Object.
bool forEachField(const Value& object, std::span<const std::string_view> keys,
                  const std::function<bool(std::size_t keyIndex, const Value& value)>& visit);

// Field readers: each returns false when the value's kind or range does not fit the field, and
// leaves the field unchanged for null unless said otherwise.
bool readString(const Value& v, std::string& field);
bool readBool(const Value& v, bool& field);
// A non-negative integer literal within 64 bits; fractions, exponents and signs fail.
bool readUnsigned(const Value& v, std::uint64_t& field);
// A string in RFC 3339 form.
bool readTime(const Value& v, Time& field);
// Null makes the field absent.
bool readOptionalTime(const Value& v, std::optional<Time>& field);
// An array of strings; null makes the field absent.
bool readStringList(const Value& v, std::optional<std::vector<std::string>>& field);
// An object of strings, later duplicates replacing earlier ones; null leaves the map empty.
bool readStringMap(const Value& v, std::map<std::string, std::string>& field);

}  // namespace vemra::json
