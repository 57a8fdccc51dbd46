#pragma once
// The cross-origin layer in front of the router. Every response it passes carries the same five
// headers: the configured origin (never compared with the request's Origin), "Vary: Origin", the
// allowed request headers, the allowed methods and the headers exposed to scripts (the article's
// tag and a new article's address). OPTIONS is answered here with 204 and reaches
// no endpoint. Fixed at construction; safe for concurrent use.

#include <functional>
#include <string>
#include <string_view>

#include "platform/http_types.hpp"

namespace vemra {

class CorsLayer {
 public:
  using Next = std::function<void(const http::Request&, http::Response&)>;

  CorsLayer(Next next, std::string origin, std::string_view ssoHeader);

  void serve(const http::Request& r, http::Response& w) const;

  // "Content-Type, Authorization, If-Match", plus ", " and the single-sign-on header when it is set and is
  // not "Authorization" in some letter case.
  const std::string& allowedHeaders() const { return allowedHeaders_; }

 private:
  Next next_;
  std::string origin_;
  std::string allowedHeaders_;
};

CorsLayer cors(CorsLayer::Next next, std::string origin, std::string_view ssoHeader);

}  // namespace vemra
