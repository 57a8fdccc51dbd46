// Request targets, path cleaning and route matching. The input (after one byte that picks the
// method) is a request target. Cleaning gives a clean path and changes nothing clean; the
// escaped clean path is a target that reads back as that path; the router redirects exactly the
// unclean paths, to a Location that is a valid header value and leads to the clean path, and
// hands every clean path to the most specific route of the table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "fuzz_server.hpp"
#include "http/request_target.hpp"
#include "support/layers.hpp"
#include "web/request_path.hpp"
#include "web/route_table.hpp"

namespace vemra::fuzzing {
namespace {

constexpr std::array<std::string_view, 4> kMethods{"GET", "HEAD", "PUT", "POST"};

// The most specific matching pattern by brute force: an exact one, else the longest sub-tree.
std::optional<std::size_t> mostSpecific(std::string_view path) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < kRoutePatterns.size(); ++i) {
    const std::string_view p = kRoutePatterns[i];
    if (p == path) return i;
    if (p.ends_with('/') && path.starts_with(p) &&
        (!best || p.size() > kRoutePatterns[*best].size())) {
      best = i;
    }
  }
  return best;
}

void checkTarget(std::string_view target, std::string_view path, std::string_view query) {
  if (!target.starts_with('/') || target.find('%') != std::string_view::npos) return;
  const std::size_t mark = target.find('?');
  require(path == target.substr(0, mark), "an unescaped path is read as written");
  require(query == (mark == std::string_view::npos ? "" : target.substr(mark + 1)),
          "the query is kept as sent");
}

void checkCleaning(std::string_view path) {
  const std::string clean = cleanRequestPath(path);
  require(isCleanRequestPath(clean), "cleaning gives a clean path");
  require(cleanRequestPath(clean) == clean, "cleaning is idempotent");
  if (isCleanRequestPath(path)) require(clean == path, "a clean path stays as it is");

  const std::string escaped = escapeUrlPath(clean);
  std::string path2, query2;
  require(http::parseRequestTarget(escaped, path2, query2).has_value() && path2 == clean &&
              query2.empty(),
          "the escaped path reads back as the path");
}

void checkRouting(std::string_view method, const http::Request& r) {
  // Only anonymous requests reach it, so no write is accepted and the store stays as seeded.
  static const fuzzing::InProcessServer server;
  http::Response w;
  server.root().serve(r, w);
  const std::optional<std::size_t> reached = routeFor(r.path);
  if (r.path == "*") {
    require(w.result_int() == 400 && !reached, "the asterisk target is refused");
    return;
  }
  if (!isCleanRequestPath(r.path)) {
    require(w.result_int() == 301 && !reached, "an unclean path is redirected");
    const std::string_view location = w[http::beast::field::location];
    for (const char c : location) {
      const auto b = static_cast<unsigned char>(c);
      require(b > 0x20 && b < 0x7F, "the Location is printable ASCII");
    }
    std::string path2, query2;
    require(http::parseRequestTarget(location, path2, query2).has_value() &&
                path2 == cleanRequestPath(r.path),
            "the Location leads to the clean path");
    require(query2.empty() == r.query.empty(), "the Location keeps the query");
    require((method == "GET") == !w.body().empty(), "only GET gets a redirect body");
    return;
  }
  require(reached == mostSpecific(r.path), "the most specific route is reached");
  require(reached.has_value(), "every clean path has a route");
}

}  // namespace
}  // namespace vemra::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemra;
  using namespace vemra::fuzzing;
  if (size == 0) return 0;
  const std::string_view method = kMethods[data[0] % kMethods.size()];
  const std::string_view target(reinterpret_cast<const char*>(data) + 1, size - 1);

  http::Request r;
  if (!http::parseRequestTarget(target, r.path, r.query)) return 0;
  checkTarget(target, r.path, r.query);
  if (r.path != "*") checkCleaning(r.path);
  r.message.method_string(method);
  checkRouting(method, r);
  return 0;
}
