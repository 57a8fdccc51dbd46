#include "web/cors.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>

#include "platform/text.hpp"

namespace vemra {

namespace beast = boost::beast::http;

CorsLayer::CorsLayer(Next next, std::string origin, std::string_view ssoHeader)
    : next_(std::move(next)),
      origin_(std::move(origin)),
      allowedHeaders_("Content-Type, Authorization, If-Match") {
  if (!ssoHeader.empty() && !text::equalFold(ssoHeader, "Authorization")) {
    allowedHeaders_ += ", ";
    allowedHeaders_ += ssoHeader;
  }
}

void CorsLayer::serve(const http::Request& r, http::Response& w) const {
  w.set(beast::field::access_control_allow_origin, origin_);
  w.set(beast::field::vary, "Origin");
  w.set(beast::field::access_control_allow_headers, allowedHeaders_);
  w.set(beast::field::access_control_allow_methods, "GET, POST, PUT, DELETE, OPTIONS");
  // An editor on another origin reads an article's tag and a new article's address.
  w.set(beast::field::access_control_expose_headers, "ETag, Location");
  if (r.method() == "OPTIONS") {
    w.result(beast::status::no_content);
    w.body().clear();
    return;
  }
  next_(r, w);
}

CorsLayer cors(CorsLayer::Next next, std::string origin, std::string_view ssoHeader) {
  return CorsLayer(std::move(next), std::move(origin), ssoHeader);
}

}  // namespace vemra
