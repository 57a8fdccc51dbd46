/*
 * Appends bytes to a caller's string in percent-escaped or HTML-escaped form, and builds the 301
 * answer from these steps. The query is percent-escaped onto the target first; the finished target
 * then goes as it is into the Location field and HTML-escaped into the link of the body.
 */
#include "http/url_text.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>

namespace vemra::http {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendPercentEscaped(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0x0F]);
}

void appendHtmlEscaped(std::string& out, std::string_view s) {
  for (const char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
}

void movedPermanently(const Request& request, Response& response, std::string location) {
  if (!request.query.empty()) {
    location.push_back('?');
    for (const char ch : request.query) {
      // Where char is signed, bytes from 0x80 up would be negative without this cast. As unsigned,
      // 0xE9 becomes "%E9"; a "%" already in the query passes through, so existing escapes are not
      // doubled.
      const auto c = static_cast<unsigned char>(ch);
      if (c <= 0x20 || c >= 0x7F) {
        appendPercentEscaped(location, c);
      } else {
        location.push_back(ch);
      }
    }
  }
  response.result(beast::status::moved_permanently);
  const std::string_view method = request.method();
  if (method == "GET" || method == "HEAD") {
    response.set(beast::field::content_type, "text/html; charset=utf-8");
  }
  std::string& body = response.body();
  // Drops content set earlier, so methods other than GET answer with an empty body.
  body.clear();
  if (method == "GET") {
    body = "<a href=\"";
    appendHtmlEscaped(body, location);
    body += "\">Moved Permanently</a>.\n";
  }
  response.set(beast::field::location, location);
}

}  // namespace vemra::http
