#pragma once
// The site's absolute address for links that leave the page (feeds, sitemaps, link previews).

#include <string>
#include <string_view>

#include "http/http_types.hpp"

namespace vemra::web {

// `publicUrl` without a trailing "/" when configured; otherwise "http://" and the request's Host
// when that is a well-formed host with an optional port, else "http://localhost". A Host is only
// taken when it is plainly a name, an IPv4 address or a bracketed IPv6 address, so that no
// request can make the server write arbitrary text into its links.
std::string siteAddress(std::string_view publicUrl, const http::Request& r);

}  // namespace vemra::web
