#pragma once
// The number of rows of the route table and the patterns of a few rows, for what is sized by it
// or tells rows apart without needing the table (the table checks that it has exactly this many).

#include <cstddef>
#include <string_view>

namespace vemra::web {

inline constexpr std::size_t kRouteCount = 18;

// Patterns of rows that the request metrics tell apart by what they answered: the article list
// (creations), one article (edits and retirements) and the site (pages and files).
inline constexpr std::string_view kArticleListPattern = "/api/content";
// The article endpoint's sub-tree: "/api/content/{slug}" and the paths below it.
inline constexpr std::string_view kArticlesPattern = "/api/content/";
inline constexpr std::string_view kSitePattern = "/";
// The images' sub-tree: "/media/{name}".
inline constexpr std::string_view kMediaPattern = "/media/";

}  // namespace vemra::web
