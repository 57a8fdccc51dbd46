#pragma once
// The revision paths below an article: "/api/content/{slug}/revisions" and
// "/api/content/{slug}/revisions/{N}". A slug never holds "/" once normalised, so the first "/"
// after the prefix ends it and the split is unambiguous. Pure functions.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vemra::web {

struct RevisionPath {
  std::string_view slug;                   // as requested; the store normalises it
  std::optional<std::string_view> number;  // absent: the history itself
};

// The parts of a decoded request path that names a history or one revision; nothing for any
// other path, which the article endpoint answers as before.
std::optional<RevisionPath> revisionPath(std::string_view path);

// The revision a path segment names: a positive decimal integer without sign or leading zero,
// so that every revision has one address. 0 (which names none) for anything else.
std::uint64_t revisionNumber(std::string_view segment);

}  // namespace vemra::web
