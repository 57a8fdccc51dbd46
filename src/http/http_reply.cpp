/*
 * Checks how a request frames its body, and completes and writes the head of responses. A response
 * needs its status and body before finishResponse, which derives the length from them; appendHead
 * then writes the fields as they stand. The ready-made error replies here are already finished,
 * with keep-alive off.
 */
#include "http/http_reply.hpp"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/field.hpp>

#include "http/http_date.hpp"

namespace vemra::http {

using boost::beast::http::field;
using boost::beast::http::status;

bool unsafeFraming(const Message& header) {
  const auto codings = header.equal_range(field::transfer_encoding);
  // Without Transfer-Encoding there is nothing to refuse here, whatever Content-Length says.
  if (codings.first == codings.second) return false;
  // Beast holds the version as major * 10 + minor, so 11 is HTTP/1.1.
  if (header.version() < 11 || header.count(field::content_length) > 0) return true;
  // One field whose only coding is "chunked": the last coding must be chunked for the body's end
  // to be found, and no other coding is decoded here.
  if (std::next(codings.first) != codings.second) return true;
  // The parser has already trimmed the value's surrounding white space.
  return !boost::beast::iequals(codings.first->value(), "chunked");
}

void finishResponse(Response& response, unsigned requestVersion, bool keepAlive) {
  // Set before keep_alive() below, which picks the Connection value by version: 1.1 persists
  // unless told "close", while 1.0 needs an explicit "keep-alive".
  response.version(requestVersion);
  response.set(field::date, currentHttpDate());
  const auto code = response.result();
  if (boost::beast::http::to_status_class(code) ==
          boost::beast::http::status_class::informational ||
      code == status::no_content) {
    response.body().clear();
    response.erase(field::content_length);
  } else if (code == status::not_modified) {
    // Content-Length is left alone, since on a 304 it describes the body that a 200 would have
    // carried.
    response.body().clear();
  } else {
    // Replaces a length the handler may have set, so that the client finds the body's true end.
    response.content_length(response.body().size());
  }
  response.keep_alive(keepAlive);
}

void appendHead(const Response& response, std::string& out) {
  const unsigned version = response.version();
  const unsigned code = response.result_int();
  // Keeps the last decimal digit: for 404, code / 100 gives 4, code / 10 is 40 and gives 0, and
  // code itself gives 4.
  const auto digit = [](unsigned d) { return static_cast<char>('0' + d % 10); };
  // A template whose digits are overwritten in place: positions 5 and 7 hold the version, 9 to 11
  // the status code.
  char line[] = "HTTP/1.1 200 ";
  line[5] = digit(version / 10);
  line[7] = digit(version);
  line[9] = digit(code / 100);
  line[10] = digit(code / 10);
  line[11] = digit(code);
  // One less than the array's size leaves out the terminating NUL.
  out.append(line, sizeof line - 1);
  out.append(response.reason());
  out.append("\r\n");
  for (const auto& f : response) {
    out.append(f.name_string());
    out.append(": ");
    out.append(f.value());
    out.append("\r\n");
  }
  out.append("\r\n");
}

Response errorReply(status code) {
  Response response{code, 11};
  std::string& body = response.body();
  body = std::to_string(static_cast<unsigned>(code));
  body += ' ';
  body += boost::beast::http::obsolete_reason(code);
  response.set(field::content_type, "text/plain; charset=utf-8");
  // Comes after the body is complete, because Content-Length is taken from its size at this point.
  finishResponse(response, 11, false);
  return response;
}

namespace {

// A reply of the server's own with a JSON error body, closing the connection.
Response jsonErrorReply(status code, std::string_view body) {
  Response response{code, 11};
  response.set(field::content_type, "application/json");
  response.body() = body;
  finishResponse(response, 11, false);
  return response;
}

}  // namespace

Response bodyTooLargeReply() {
  return jsonErrorReply(status::payload_too_large, "{\"error\":\"request body too large\"}\n");
}

Response serverBusyReply() {
  Response response = jsonErrorReply(status::service_unavailable, "{\"error\":\"server busy\"}\n");
  // Can follow finishResponse because it adds a field and leaves the body, and so its length,
  // unchanged.
  response.set(field::retry_after, "1");
  return response;
}

}  // namespace vemra::http
