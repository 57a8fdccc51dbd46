#pragma once
// The URL query in the standard form, and the decimal scan of integer parameters. Pure values,
// safe on any thread.
//
// Form rules: "&"-separated pairs, the first "=" splitting name from value, "+" decoded as a
// blank and percent escapes decoded. A pair holding ";" or a malformed escape is dropped, and
// so is an empty pair. A query of more than 10,000 "&"-separated parts yields no parameters at
// all, so that one request cannot make the server build an arbitrarily long list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::http {

class QueryValues {
 public:
  // Parses a raw query (without the "?").
  explicit QueryValues(std::string_view raw);

  // Whether `name` occurs at all, even with an empty value.
  bool has(std::string_view name) const;
  // The first value of `name`; empty when absent.
  std::string_view first(std::string_view name) const;
  // Every value of `name`, in query order.
  std::vector<std::string> all(std::string_view name) const;
  // The number of pairs kept.
  std::size_t size() const { return params_.size(); }

 private:
  struct Param {
    std::string name;
    std::string value;
  };
  std::vector<Param> params_;
};

// The most "&"-separated parts a query may have and still be read.
inline constexpr std::size_t kMaxQueryParts = 10'000;

// One name or value of the form decoded ("+" as a blank); nothing when an escape is malformed.
std::optional<std::string> unescapeQueryComponent(std::string_view s);

// The signed decimal integer that `s` starts with: leading blanks skipped (U+0009 to U+000D
// except line feed, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000), one optional sign, the longest run of ASCII digits, the rest ignored. Nothing
// when a line feed (alone or after a carriage return) comes before the number, when no digit
// follows, or when the value does not fit 64 bits.
std::optional<std::int64_t> scanInteger(std::string_view s);

}  // namespace vemra::http
