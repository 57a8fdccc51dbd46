#pragma once
// Conditional request headers, evaluated for a file that has neither a modification time nor an
// entity tag: the date conditions (If-Modified-Since, If-Unmodified-Since) never apply, and no
// entity tag in a condition ever matches, so only the wildcard "*" can.

#include "platform/http_types.hpp"

namespace vemra::http {

enum class Precondition {
  Proceed,      // serve the file
  NotModified,  // 304
  Failed,       // 412
};

// If-Match first, then If-None-Match, as HTTP orders them. If-Match passes only with "*";
// If-None-Match with "*" gives 304 on GET and HEAD and 412 on any other method.
Precondition checkPreconditions(const Message& request);

// Whether the request's Range is to be honoured. On GET and HEAD an If-Range names a tag or a
// date, neither of which can match this file, so the whole file is sent instead.
bool rangeApplies(const Message& request);

}  // namespace vemra::http
