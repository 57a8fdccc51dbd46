#pragma once
// The request target of an HTTP request line, split into the percent-decoded path and the raw
// query. Accepted forms: origin-form ("/a%20b?x=1"), the asterisk form ("*") and absolute-form
// ("http://host/a?x=1", whose authority is dropped: only its path and query are kept). Anything
// else, and a path holding a "%" not followed by two hexadecimal digits, is malformed. Pure
// functions, safe on any thread.

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace vemra::http {

// Writes the decoded path ("*" for the asterisk form, "/" for an absolute-form target without a
// path) and the query without its "?" (empty when there is none). The strings are assigned, not
// appended to, so that a connection can reuse their storage from one request to the next; on
// failure their contents are unspecified.
Status parseRequestTarget(std::string_view target, std::string& path, std::string& query);

}  // namespace vemra::http
