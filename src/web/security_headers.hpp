#pragma once
// The headers every reply of the application carries so that a browser confines what a page may
// do: a content security policy that runs only the site's own scripts and styles (an inline
// script of the built document by its hash, never inline code in general), loads no plugins and
// lets no other site frame the pages; no guessing of content types; the referrer cut to the
// origin across sites.

#include <string>
#include <string_view>

#include "http/http_types.hpp"

namespace vemra::web {

// The policy for `document`, the application's HTML as served: its inline scripts (those without
// "src" whose type runs) are allowed by their SHA-256 hashes; an empty document allows none.
std::string contentSecurityPolicy(std::string_view document);

// Sets Content-Security-Policy to `policy`, X-Content-Type-Options and Referrer-Policy on w.
void setSecurityHeaders(http::Response& w, std::string_view policy);

}  // namespace vemra::web
