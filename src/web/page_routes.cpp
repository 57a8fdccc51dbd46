/*
 * Recognises the application's client-side paths by string tests alone, with no look-up of whether
 * an article exists. Both public functions strip the same article prefix, one to return a lone
 * slug, the other to judge the shape of what is left.
 */
#include "web/page_routes.hpp"

#include <array>
#include <vector>

namespace vemra::web {
namespace {

constexpr std::string_view kArticlePages = "/content/";
constexpr std::array<std::string_view, 5> kFixedPages{"/", "/protected", "/test", "/content",
                                                      "/write"};

// The segments of path between its slashes, empty ones included.
std::vector<std::string_view> segmentsOf(std::string_view path) {
  std::vector<std::string_view> segments;
  while (true) {
    const std::size_t slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return segments;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace

std::string_view articlePageSlug(std::string_view path) {
  // The result views the caller's characters, so it must not outlive them.
  if (!path.starts_with(kArticlePages)) return {};
  path.remove_prefix(kArticlePages.size());
  return path.find('/') == std::string_view::npos ? path : std::string_view();
}

bool isApplicationPage(std::string_view path) {
  for (const std::string_view page : kFixedPages) {
    if (path == page) return true;
  }
  if (!path.starts_with(kArticlePages)) return false;
  // {slug}, {slug}/history or {slug}/history/{revision}, no segment empty.
  const std::vector<std::string_view> s = segmentsOf(path.substr(kArticlePages.size()));
  for (const std::string_view segment : s) {
    if (segment.empty()) return false;
  }
  // segmentsOf yields at least one element, so past the first test s[1] exists: "a/history/3" has
  // three segments and passes, "a/edit" fails on its second.
  return s.size() == 1 || (s.size() <= 3 && s[1] == "history");
}

}  // namespace vemra::web
