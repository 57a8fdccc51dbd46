#pragma once
// Small text steps of URLs and the server's own HTML: hexadecimal digits, percent escapes, HTML
// escaping, and the permanent redirect that the router and the file server both answer with.

#include <string>
#include <string_view>

#include "http/http_types.hpp"

namespace vemra::http {

// The value of a hexadecimal digit, or -1.
int hexValue(char c);

// Appends "%XX" for the byte c (upper-case digits).
void appendPercentEscaped(std::string& out, unsigned char c);

// Appends s with & < > " ' written as HTML character references.
void appendHtmlEscaped(std::string& out, std::string_view s);

// 301 Moved Permanently to `location` followed by "?" and the request's query when it has one;
// bytes of the query that cannot stand in a header value as they are (controls, blanks,
// non-ASCII) are percent-escaped. GET and HEAD get an HTML content type and GET a short link.
void movedPermanently(const Request& request, Response& response, std::string location);

}  // namespace vemra::http
