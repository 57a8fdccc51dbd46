#pragma once
// Content-coding negotiation: which of the forms a file was compressed into at build time a
// request's Accept-Encoding allows.

#include <string_view>

#include "http/http_types.hpp"

namespace vemra::http {

enum class ContentCoding { Identity, Gzip, Brotli };

// The coding to send. Among the offered compressed codings, the one with the highest quality
// above zero wins, Brotli over gzip on a tie; a coding not listed takes the quality of "*", or
// none. Identity when no compressed coding is acceptable: an absent, empty or unreadable
// Accept-Encoding asks for nothing, and identity is never refused, so that every client can still
// read the file. Names are compared without regard to letter case; "x-gzip" is gzip.
ContentCoding chooseCoding(std::string_view acceptEncoding, bool gzipOffered, bool brotliOffered);

// The Content-Encoding value: "gzip" or "br"; empty for identity.
std::string_view codingName(ContentCoding coding);

// Adds Accept-Encoding to the Vary the response already carries (the cross-origin layer's
// Origin): for a reply whose body is sent compressed to some clients.
void varyOnCoding(Response& response);

}  // namespace vemra::http
