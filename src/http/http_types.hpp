#pragma once
// The request and response that handlers see. A handler is a plain function of a request to a
// response; it knows nothing of connections, so routes and endpoints are tested without sockets.

#include <any>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vemra::http {

namespace beast = boost::beast::http;

using Message = beast::request<beast::string_body>;
using Response = beast::response<beast::string_body>;

struct Request {
  // Method, target, version, header fields (case-insensitive names) and the body.
  Message message;
  // The target's path, percent-decoded; "*" for the asterisk form.
  std::string path;
  // The target's query without the "?", exactly as sent; empty when there is none.
  std::string query;
  // What the application learnt of this request in mayWait or readsBody, kept for serve, which
  // the server calls with this same object; opaque here. The server empties it before each
  // request, the application once it has served one.
  mutable std::any notes;

  std::string_view method() const { return message.method_string(); }
  // The first value of a header field, or empty when absent.
  std::string_view header(std::string_view name) const;
};

// What the HTTP server calls for every request. Implementations are shared by all connections
// and must be safe for concurrent use.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  // Whether answering this request reads its body. Called with the header only (empty body) for
  // every request that has a body: when false, the body is never read (the request is served
  // with an empty one and the connection closed), nor is the interim 100 of
  // "Expect: 100-continue" sent.
  virtual bool readsBody(const Request& request) const = 0;
  // Whether answering this request (or asking readsBody of it) may wait, on another service for
  // instance: such a request is served apart from the connection threads, as one whose body is
  // read is, so that the connection's thread answers its other connections meanwhile. Called
  // with the header only, for every request; it must itself never wait.
  virtual bool mayWait(const Request&) const { return false; }
  // The most bytes this request's body may have when it is not the server's limit (an image
  // upload's, say). Called with the header only, for every request that has a body, before
  // readsBody; it must never wait. A body declared or found longer is refused with 413.
  virtual std::optional<std::size_t> bodyLimit(const Request&) const { return std::nullopt; }
  // Fills the response: status, header fields and body. The server adds Date and
  // Content-Length, and leaves the body out for HEAD.
  virtual void serve(const Request& request, Response& response) const = 0;
};

}  // namespace vemra::http
