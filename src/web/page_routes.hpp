#pragma once
// The paths the web application itself answers (its client-side routes), so that the server can
// answer every other path with 404 while still handing those the application's document.

#include <string_view>

namespace vemra::web {

// Whether `path` (decoded, without its query) is one of the application's own pages: "/",
// "/protected", "/test", "/content", "/write", "/content/{slug}" and the history pages below an
// article, "/content/{slug}/history" and "/content/{slug}/history/{revision}". An article's page
// is the application's only when the article may be shown; see articlePageSlug.
bool isApplicationPage(std::string_view path);

// The slug of an article's page ("/content/{slug}", nothing below it); empty for any other path.
std::string_view articlePageSlug(std::string_view path);

}  // namespace vemra::web
