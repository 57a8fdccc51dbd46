/*
 * Fills HTTP responses in place with JSON, pre-encoded or plain bodies, and parses request bodies.
 * jsonWrite sets the type, status and body for the other JSON replies; jsonError passes it a
 * writer callback, and jsonWriteCoded calls it without one before writeCodedBody fills in the
 * body. Nothing is sent here: the reply functions leave a filled response to their caller.
 */
#include "web/json_reply.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>

#include "http/content_coding.hpp"

namespace vemra::web {

namespace beast = boost::beast::http;

void jsonWrite(http::Response& w, unsigned status,
               const std::function<void(json::Writer&)>& value) {
  w.set(beast::field::content_type, "application/json");
  w.result(status);
  std::string& body = w.body();
  // Drops whatever an earlier step put in the response, so that a reply without a value really has
  // an empty body.
  body.clear();
  if (!value) return;
  // The whole document is built before anything is sent, so a failed encoding leaves an empty
  // body rather than a truncated one.
  json::Writer writer(body);
  value(writer);
  if (!writer.ok()) {
    body.clear();
    return;
  }
  body.push_back('\n');
}

void jsonWriteCoded(const http::Request& r, http::Response& w, const http::CodedBody& body) {
  jsonWrite(w, 200);
  // Depends on the body, not on the coding chosen: the uncompressed answer varies too, or a cache
  // could reuse one form for a client that asked for another.
  if (body.compressible()) http::varyOnCoding(w);
  writeCodedBody(r, w, body);
}

void writeCodedBody(const http::Request& r, http::Response& w, const http::CodedBody& body) {
  if (!body.compressible()) {
    w.body() = body.identity();
    return;
  }
  const http::ContentCoding coding =
      http::chooseCoding(r.message[beast::field::accept_encoding], true, true);
  const std::string_view form = body.form(coding);
  // A form that would not be smaller is not made: the identity goes instead.
  if (coding == http::ContentCoding::Identity || form.empty()) {
    w.body() = body.identity();
    return;
  }
  w.set(beast::field::content_encoding, http::codingName(coding));
  w.body().assign(form);
}

void jsonError(http::Response& w, unsigned status, std::string_view message) {
  jsonWrite(w, status, [message](json::Writer& j) {
    j.beginObject();
    j.key("error");
    j.string(message);
    j.endObject();
  });
}

void notFound(http::Response& w) {
  w.result(beast::status::not_found);
  w.set(beast::field::content_type, "text/plain; charset=utf-8");
  w.set("X-Content-Type-Options", "nosniff");
  // A length set earlier would describe another body than the one assigned below.
  w.erase(beast::field::content_length);
  w.body() = "404 page not found\n";
}

void methodNotAllowed(http::Response& w) { jsonWrite(w, 405); }

bool decode(const http::Request& r, const std::function<bool(const json::Value&)>& into) {
  const auto value = json::parseFirst(r.message.body());
  return value && into(*value);
}

}  // namespace vemra::web
