#pragma once
// The cross-origin headers. Every response carries the same five: the configured origin (never
// compared with the request's Origin), "Vary: Origin", the allowed request headers, the allowed
// methods and the headers exposed to scripts (the article's tag and a new article's address).

#include <string>
#include <string_view>

#include "http/http_types.hpp"

namespace vemra::web {

// "Content-Type, Authorization, If-Match", plus ", " and the single-sign-on header when it is set
// and is not "Authorization" in some letter case.
std::string corsAllowedHeaders(std::string_view ssoHeader);

// Sets the five headers on `w`; `allowedHeaders` as corsAllowedHeaders gives them.
void setCorsHeaders(http::Response& w, std::string_view origin, std::string_view allowedHeaders);

}  // namespace vemra::web
