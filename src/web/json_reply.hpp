#pragma once
// JSON replies and the plain replies that endpoints share, and the request-body decoder.

#include <functional>
#include <string_view>

#include "http/coded_body.hpp"
#include "http/http_types.hpp"
#include "json/json_reader.hpp"
#include "json/json_writer.hpp"

namespace vemra::web {

// "Content-Type: application/json", the status, and, when `value` is given, the value encoded
// compactly followed by a line feed. A value that cannot be encoded leaves the body empty.
void jsonWrite(http::Response& w, unsigned status,
               const std::function<void(json::Writer&)>& value = nullptr);
// 200 "Content-Type: application/json" with a body encoded earlier, compressed when it is large
// enough and the request's Accept-Encoding allows; such a body varies on Accept-Encoding.
void jsonWriteCoded(const http::Request& r, http::Response& w, const http::CodedBody& body);
// The body encoded earlier, in the coding the request's Accept-Encoding prefers when it is large
// enough to be compressed; the status, the type and the Vary field such a body needs are the
// caller's.
void writeCodedBody(const http::Request& r, http::Response& w, const http::CodedBody& body);
// The error body {"error": message}.
void jsonError(http::Response& w, unsigned status, std::string_view message);
// 404, text/plain, nosniff, "404 page not found\n"; header fields set earlier stay.
void notFound(http::Response& w);
// 405, application/json, empty body, no Allow.
void methodNotAllowed(http::Response& w);

// Reads the first JSON value of the body and hands it to `into`, which maps it onto a fresh
// record; yes when both succeeded.
bool decode(const http::Request& r, const std::function<bool(const json::Value&)>& into);

}  // namespace vemra::web
