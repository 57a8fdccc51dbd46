#pragma once
// Conditional request headers, evaluated for a file that has no modification time and at most an
// entity tag: the date conditions (If-Modified-Since, If-Unmodified-Since) never apply; a tag in a
// condition matches only the file's own tag (a file without one matches only the wildcard "*").

#include "http/http_types.hpp"

namespace vemra::http {

enum class Precondition {
  Proceed,      // serve the file
  NotModified,  // 304
  Failed,       // 412
};

// If-Match first, then If-None-Match, as HTTP orders them. If-Match passes only with "*" or
// `etag` itself (strong comparison); If-None-Match with "*" or `etag` (weak comparison) gives 304
// on GET and HEAD and 412 on any other method. `etag` is a quoted strong tag, or empty for none.
Precondition checkPreconditions(const Message& request, std::string_view etag = {});

// Whether the request's Range is to be honoured. On GET and HEAD an If-Range must name `etag`
// itself; a date or any other tag cannot match this file, so the whole file is sent instead.
bool rangeApplies(const Message& request, std::string_view etag = {});

}  // namespace vemra::http
