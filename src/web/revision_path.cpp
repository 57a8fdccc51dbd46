/*
 * Splits a revision path into views of the caller's string and, as a separate step, reads the
 * number segment. The split leaves that segment unchecked, so only revisionNumber tells whether it
 * can name a revision.
 */
#include "web/revision_path.hpp"

#include <charconv>

namespace vemra::web {

std::optional<RevisionPath> revisionPath(std::string_view path) {
  constexpr std::string_view kPrefix = "/api/content/";
  constexpr std::string_view kRevisions = "/revisions";
  if (!path.starts_with(kPrefix)) return std::nullopt;
  path.remove_prefix(kPrefix.size());
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  RevisionPath parts{path.substr(0, slash), std::nullopt};
  std::string_view rest = path.substr(slash);
  if (!rest.starts_with(kRevisions)) return std::nullopt;
  rest.remove_prefix(kRevisions.size());
  if (rest.empty()) return parts;
  // Turns away "/revisionsX" as well as "/revisions/" with nothing after it.
  if (rest.front() != '/' || rest.size() == 1) return std::nullopt;
  rest.remove_prefix(1);
  if (rest.find('/') != std::string_view::npos) return std::nullopt;
  parts.number = rest;
  return parts;
}

std::uint64_t revisionNumber(std::string_view segment) {
  if (segment.empty() || segment.front() < '1' || segment.front() > '9') return 0;
  std::uint64_t number = 0;
  const auto [end, error] =
      std::from_chars(segment.data(), segment.data() + segment.size(), number);
  // Catches a number too large for 64 bits and trailing characters: "12x" stops at "x" and gives
  // 0.
  if (error != std::errc() || end != segment.data() + segment.size()) return 0;
  return number;
}

}  // namespace vemra::web
