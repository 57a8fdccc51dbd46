#pragma once
// An HTTP file server over an asset tree, as clients see it: "/index.html" and folder redirects
// with relative Locations, content types by extension, Accept-Ranges, single and multiple byte
// ranges (206, multipart/byteranges, 416), conditionals for files without modification time
// (If-None-Match: * or the file's tag gives 304 on GET and HEAD; If-Match with another tag gives
// 412). No Last-Modified on files; compressed forms, ETag and Cache-Control as asset_form.hpp
// says.

#include <string_view>

#include "http/asset_tree.hpp"
#include "http/http_types.hpp"

namespace vemra::http {

// Serves the file or folder that request.path names within `tree` (the path's leading "/"
// removed; "/" is the root folder, served by its index.html). A name that opens nothing gets the
// plain-text 404. Header fields already set on `response` (cross-origin ones) stay. The body is
// filled for HEAD as well, so that the server's Content-Length is GET's; the server drops it.
void serveStaticFile(const AssetTree& tree, const Request& request, Response& response);

// Serves bytes that never change under their address, tagged etag (a quoted tag), with the same
// conditionals and byte ranges; the content type and caching fields are the caller's.
void serveStoredBytes(const Request& request, Response& response, std::string_view bytes,
                      std::string_view etag);

}  // namespace vemra::http
