/*
 * Checks, normalises and escapes request paths, and picks the route pattern that fits one. The
 * functions share no state, but matching compares strings literally, so a path has to be clean
 * beforehand: "/a/../b" would otherwise match the sub-tree "/a/".
 */
#include "web/request_path.hpp"

#include "http/url_text.hpp"

namespace vemra::web {

namespace {

bool unescapedInPath(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-_.~$&+,/:;=@").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool isCleanRequestPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  std::size_t start = 1;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash - start);
    if (segment == "." || segment == "..") return false;
    // The last segment is accepted before the test for emptiness, which is what allows "/" and
    // "/a/" while "/a//b" fails.
    if (slash == std::string_view::npos) return true;
    if (segment.empty()) return false;
    start = slash + 1;
  }
}

std::string cleanRequestPath(std::string_view path) {
  // `out` ends in "/" throughout; the final "/" goes unless the path asked for it.
  std::string out = "/";
  out.reserve(path.size() + 1);
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view segment = path.substr(start, slash - start);
    start = slash + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // At the root ".." is dropped, so the result never climbs above "/". Otherwise "/a/b/" loses
      // its final slash and then all that follows the one before, leaving "/a/".
      if (out.size() > 1) {
        out.pop_back();
        out.resize(out.rfind('/') + 1);
      }
      continue;
    }
    out += segment;
    out.push_back('/');
  }
  if (out.size() > 1 && !path.ends_with('/')) out.pop_back();
  return out;
}

// Expects a decoded path: "%" is outside the kept set, so "%20" would come out as "%2520".
std::string escapeUrlPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (unescapedInPath(c)) {
      out.push_back(ch);
    } else {
      http::appendPercentEscaped(out, c);
    }
  }
  return out;
}

std::optional<std::size_t> matchRoute(std::span<const std::string_view> patterns,
                                      std::string_view path) {
  // For "/api/content/x" both "/" and "/api/content/" fit, and the longer one wins whichever comes
  // first in patterns.
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string_view pattern = patterns[i];
    if (pattern.empty()) continue;
    if (!pattern.ends_with('/')) {
      // Exact patterns are unique and beat every sub-tree.
      if (pattern == path) return i;
    } else if (path.starts_with(pattern) && (!best || pattern.size() > patterns[*best].size())) {
      best = i;
    }
  }
  return best;
}

}  // namespace vemra::web
