#pragma once
// The request router: picks one endpoint by path. A pattern that does not end in "/" matches
// exactly that path; one that ends in "/" matches itself and every path below it. The most
// specific match wins: an exact pattern over a sub-tree, a longer sub-tree over a shorter one.
// Patterns carry no method: each endpoint checks the method itself.
//
// Before matching, a path with empty, "." or ".." segments is answered 301 with the cleaned path
// (query kept), and the target "*" is refused with 400; no endpoint runs for either. Built once,
// then only read: safe for concurrent use.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_types.hpp"

namespace vemra {

// Whether `path` is "/"-rooted with no empty, "." or ".." segment (a trailing "/" is allowed).
bool isCleanRequestPath(std::string_view path);
// `path` with "." and empty segments removed and ".." resolved, "/"-rooted, keeping a trailing
// "/" unless the result is "/" itself.
std::string cleanRequestPath(std::string_view path);
// `path` escaped for use as the path of a URL: bytes outside the unreserved set and
// "$&+,/:;=@" become %XX.
std::string escapeUrlPath(std::string_view path);

// The index of the most specific of `patterns` that matches the clean `path`, if any.
std::optional<std::size_t> matchRoute(std::span<const std::string_view> patterns,
                                      std::string_view path);

class Router {
 public:
  using Endpoint = std::function<void(const http::Request&, http::Response&)>;

  // Registers a route. `pattern` is not copied: it must outlive the router (route tables are
  // literals).
  void add(std::string_view pattern, Endpoint endpoint);

  // Redirects or refuses the request, or hands it to the endpoint of its route.
  void serve(const http::Request& r, http::Response& w) const;

 private:
  std::vector<std::string_view> patterns_;
  std::vector<Endpoint> endpoints_;
};

}  // namespace vemra
