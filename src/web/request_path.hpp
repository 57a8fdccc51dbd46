#pragma once
// Request paths as routes see them: whether a path is clean, its cleaned form, its escaping for a
// URL, and the route pattern it matches. A pattern that does not end in "/" matches exactly that
// path; one that ends in "/" matches itself and every path below it. The most specific match
// wins: an exact pattern over a sub-tree, a longer sub-tree over a shorter one. Pure functions.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vemra::web {

// Whether `path` is "/"-rooted with no empty, "." or ".." segment (a trailing "/" is allowed).
bool isCleanRequestPath(std::string_view path);
// `path` with "." and empty segments removed and ".." resolved, "/"-rooted, keeping a trailing
// "/" unless the result is "/" itself.
std::string cleanRequestPath(std::string_view path);
// `path` escaped for use as the path of a URL: bytes outside the unreserved set and
// "$&+,/:;=@" become %XX.
std::string escapeUrlPath(std::string_view path);

// The index of the most specific of `patterns` that matches the clean `path`, if any.
std::optional<std::size_t> matchRoute(std::span<const std::string_view> patterns,
                                      std::string_view path);

}  // namespace vemra::web
