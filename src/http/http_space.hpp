#pragma once
// The white space that HTTP allows around list members and values: blanks and tabs, and the
// line ends a lenient reader also drops.

#include <string_view>

namespace vemra::http {

inline std::string_view trimHttpSpace(std::string_view s) {
  constexpr std::string_view space = " \t\r\n";
  const std::size_t first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

}  // namespace vemra::http
