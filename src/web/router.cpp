/*
 * Settles a request in up to three steps: the target "*" is refused, an unclean path is
 * redirected, and a clean path is matched against the patterns to find its endpoint. The clean
 * check builds no string, so serve pays for a cleaned and escaped copy only when it redirects.
 * matchRoute yields an index that serves for both of the router's vectors, so these must stay in
 * step.
 */
#include "web/router.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>

#include "platform/url_text.hpp"
#include "web/json_reply.hpp"

namespace vemra {

namespace {

namespace beast = boost::beast::http;

bool unescapedInPath(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-_.~$&+,/:;=@").find(static_cast<char>(c)) != std::string_view::npos;
}

// 301 to the cleaned path, with the query as sent.
void redirectToClean(const http::Request& r, http::Response& w) {
  http::movedPermanently(r, w, escapeUrlPath(cleanRequestPath(r.path)));
}

}  // namespace

bool isCleanRequestPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  std::size_t start = 1;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash - start);
    // Tested before the return at the end of the path, so that a final dot segment is caught too:
    // "/a/.." is not clean.
    if (segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    // Reached only for a segment with a "/" after it: "//a" fails here, while the empty last
    // segment of "/a/" has already been accepted.
    if (segment.empty()) return false;
    start = slash + 1;
  }
}

std::string cleanRequestPath(std::string_view path) {
  // `out` ends in "/" throughout; the final "/" goes unless the path asked for it.
  std::string out = "/";
  out.reserve(path.size() + 1);
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view segment = path.substr(start, slash - start);
    start = slash + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // Drops the last segment: "/a/b/" loses its final "/" and is cut after the one before, which
      // gives "/a/". At the root there is nothing to drop, and ".." is ignored.
      if (out.size() > 1) {
        out.pop_back();
        out.resize(out.rfind('/') + 1);
      }
      continue;
    }
    out += segment;
    out.push_back('/');
  }
  if (out.size() > 1 && !path.ends_with('/')) out.pop_back();
  return out;
}

std::string escapeUrlPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (unescapedInPath(c)) {
      out.push_back(ch);
    } else {
      // "%" and "?" land here, so neither can start an escape or a query in the result.
      http::appendPercentEscaped(out, c);
    }
  }
  return out;
}

std::optional<std::size_t> matchRoute(std::span<const std::string_view> patterns,
                                      std::string_view path) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string_view pattern = patterns[i];
    if (pattern.empty()) continue;
    if (!pattern.ends_with('/')) {
      // Exact patterns are unique and beat every sub-tree.
      if (pattern == path) return i;
    } else if (path.starts_with(pattern) && (!best || pattern.size() > patterns[*best].size())) {
      best = i;
    }
  }
  return best;
}

void Router::add(std::string_view pattern, Endpoint endpoint) {
  patterns_.push_back(pattern);
  endpoints_.push_back(std::move(endpoint));
}

void Router::serve(const http::Request& r, http::Response& w) const {
  if (r.path == "*") {
    // Only OPTIONS may use the asterisk form, and the server answers that itself.
    w.result(beast::status::bad_request);
    w.set(beast::field::connection, "close");
    w.body().clear();
    return;
  }
  if (!isCleanRequestPath(r.path)) {
    redirectToClean(r, w);
    return;
  }
  const auto route = matchRoute(patterns_, r.path);
  if (!route) {
    notFound(w);
    return;
  }
  endpoints_[*route](r, w);
}

}  // namespace vemra
