/*
 * Builds the allow-list text and writes it, with the configured origin, onto a response; the text
 * depends on no request, so one string can serve many.
 */
#include "web/cors.hpp"

#include <boost/beast/http/field.hpp>

#include "base/text.hpp"

namespace vemra::web {

namespace beast = boost::beast::http;

std::string corsAllowedHeaders(std::string_view ssoHeader) {
  std::string allowed = "Content-Type, Authorization, If-Match";
  if (!ssoHeader.empty() && !text::equalFold(ssoHeader, "Authorization")) {
    allowed += ", ";
    allowed += ssoHeader;
  }
  return allowed;
}

void setCorsHeaders(http::Response& w, std::string_view origin, std::string_view allowedHeaders) {
  w.set(beast::field::access_control_allow_origin, origin);
  // This replaces an earlier Vary, so it has to run before markPrivateTo, which appends its own
  // names to the value found.
  w.set(beast::field::vary, "Origin");
  w.set(beast::field::access_control_allow_headers, allowedHeaders);
  w.set(beast::field::access_control_allow_methods, "GET, POST, PUT, DELETE, OPTIONS");
  // An editor on another origin reads an article's tag and a new article's address.
  w.set(beast::field::access_control_expose_headers, "ETag, Location");
}

}  // namespace vemra::web
