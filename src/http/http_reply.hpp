#pragma once
// The HTTP server's rules for what goes on the wire around a handler: framing refusals, the
// server's own replies and the header fields it adds to every response. Internal to the server.

#include <boost/beast/http/status.hpp>

#include "http/http_types.hpp"

namespace vemra::http {

// Whether a request header frames its body in a way that another HTTP reader in front of this
// server could read differently (request smuggling): Transfer-Encoding together with
// Content-Length, a Transfer-Encoding other than exactly "chunked", or any Transfer-Encoding on
// HTTP/1.0.
bool unsafeFraming(const Message& header);

// Completes a response for the wire: the request's version (1.0 or 1.1, the only ones parsed), a
// Date field, a Content-Length matching the body (none for 1xx and 204, whose body is dropped; a
// 304 keeps whatever length the handler set and drops its body), and the Connection field.
void finishResponse(Response& response, unsigned requestVersion, bool keepAlive);

// Appends the response's status line, header fields and the blank line that ends them, byte for
// byte as Beast's serializer writes them: "HTTP/1.1 200 OK\r\n", then each field as
// "Name: value\r\n" in order, then "\r\n". The body follows it on the wire as it is.
void appendHead(const Response& response, std::string& out);

// The server's own error reply: the body "<code> <reason>" as plain UTF-8 text, closing the
// connection.
Response errorReply(boost::beast::http::status status);

// 413 with the JSON error body, closing the connection.
Response bodyTooLargeReply();

// 503 {"error":"server busy"} with Retry-After: 1, closing the connection: the memory budget is
// spent, or an allocation failed.
Response serverBusyReply();

}  // namespace vemra::http
