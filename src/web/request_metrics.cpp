/*
 * Counts answered requests in flat counter arrays and writes them out as metrics text. Recording
 * turns a request into a series row, a method index and a status class, and adds to the one
 * counter at the offset those three give. Writing walks the same three ranges with the same
 * formula and turns the indices back into labels, so the name arrays, the index functions and the
 * formula have to change together.
 */
#include "web/request_metrics.hpp"

#include <algorithm>
#include <array>

namespace vemra::web {

namespace {

namespace beast = boost::beast::http;

constexpr std::array<std::string_view, 8> kMethodNames{"GET",    "HEAD",  "POST",    "PUT",
                                                       "DELETE", "PATCH", "OPTIONS", "other"};
constexpr std::array<std::string_view, 5> kStatusClassNames{"1xx", "2xx", "3xx", "4xx", "5xx"};
constexpr std::string_view kUnrouted = "none";
constexpr std::array<std::string_view, 3> kChangeNames{"created", "updated", "deleted"};

// Methods outside the common set share one label, so that clients cannot grow the series.
std::size_t methodIndex(beast::verb method) {
  // The numbers are positions in kMethodNames, so the two orders must match.
  switch (method) {
    case beast::verb::get:
      return 0;
    case beast::verb::head:
      return 1;
    case beast::verb::post:
      return 2;
    case beast::verb::put:
      return 3;
    case beast::verb::delete_:
      return 4;
    case beast::verb::patch:
      return 5;
    case beast::verb::options:
      return 6;
    default:
      return 7;
  }
}

// 404 gives 4 - 1 = 3, the "4xx" entry of kStatusClassNames; 600 and above are capped at 5 and
// give index 4, so the offset never runs into the next method's counters.
std::size_t statusClassIndex(unsigned status) {
  if (status < 100) return 4;  // not a status a handler sets; counted with the failures
  return std::min<std::size_t>(status / 100, 5) - 1;
}

// The row of `pattern` in the table; the table has every pattern named here.
std::size_t rowOf(std::span<const std::string_view, kRouteCount> routes, std::string_view pattern) {
  // A pattern missing from the table would give kRouteCount, the index of the unrouted row, and no
  // error.
  return static_cast<std::size_t>(std::find(routes.begin(), routes.end(), pattern) -
                                  routes.begin());
}

// A file name: the last segment has an extension.
bool namesAFile(std::string_view path) {
  // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // segment.
  const std::string_view last = path.substr(path.rfind('/') + 1);
  return last.find('.') != std::string_view::npos && !last.ends_with(".html");
}

}  // namespace

RequestMetrics::RequestMetrics(std::span<const std::string_view, kRouteCount> routes)
    : routes_(routes),
      listRow_(rowOf(routes, kArticleListPattern)),
      articleRow_(rowOf(routes, kArticlesPattern)),
      siteRow_(rowOf(routes, kSitePattern)),
      mediaRow_(rowOf(routes, kMediaPattern)) {}

std::size_t RequestMetrics::seriesRow(std::optional<std::size_t> route, std::string_view path,
                                      unsigned status) const {
  if (!route) return kUnroutedRow;
  if (*route != siteRow_ && *route != mediaRow_) return *route;
  // Tested before the path is looked at, so that a missing image or file lands in the one
  // not-found row whatever its name, and not under media or asset.
  if (status == 404) return kNotFoundRow;
  if (path.starts_with(kMediaPattern)) return kMediaRow;
  return namesAFile(path) ? kAssetRow : siteRow_;
}

std::string_view RequestMetrics::rowName(std::size_t row) const {
  switch (row) {
    case kUnroutedRow:
      return kUnrouted;
    case kAssetRow:
      return "asset";
    case kMediaRow:
      return "media";
    case kNotFoundRow:
      return "not-found";
    // The four extra rows are handled above, so a valid row is below kRouteCount here and may
    // index routes_.
    default:
      return row == siteRow_ ? "page" : routes_[row];
  }
}

void RequestMetrics::record(std::optional<std::size_t> route, std::string_view path,
                            beast::verb method, unsigned status,
                            std::chrono::nanoseconds duration) {
  const std::size_t row = seriesRow(route, path, status);
  // Row 2, POST (2) and status 201 (class 1) give (2 * 8 + 2) * 5 + 1 = 91; the class varies
  // fastest, the row slowest.
  requests_.add((row * kMethods + methodIndex(method)) * kStatusClasses + statusClassIndex(status));
  latency_.record(row, duration);
  // Writes that were refused or failed count as requests but not as article changes. The indices
  // added below are positions in kChangeNames.
  if (status < 200 || status >= 300) return;
  if (row == listRow_ && method == beast::verb::post) changes_.add(0);
  if (row == articleRow_ && method == beast::verb::put) changes_.add(1);
  if (row == articleRow_ && method == beast::verb::delete_) changes_.add(2);
}

void RequestMetrics::writeMetrics(metrics::MetricsText& out) const {
  // Series appear once they have counted something.
  out.family("vemra_http_requests_total", "counter",
             "HTTP requests answered, by route pattern, method and status class.");
  for (std::size_t row = 0; row < kRoutes; ++row) {
    for (std::size_t m = 0; m < kMethods; ++m) {
      for (std::size_t c = 0; c < kStatusClasses; ++c) {
        const std::uint64_t n = requests_.sum((row * kMethods + m) * kStatusClasses + c);
        if (n == 0) continue;
        out.sample("vemra_http_requests_total",
                   {{"route", rowName(row)},
                    {"method", kMethodNames[m]},
                    {"status", kStatusClassNames[c]}},
                   n);
      }
    }
  }
  out.family("vemra_http_request_duration_seconds", "histogram",
             "Time the handlers took to answer requests, by route pattern.");
  for (std::size_t row = 0; row < kRoutes; ++row) {
    if (latency_.count(row) == 0) continue;
    latency_.write(out, "vemra_http_request_duration_seconds", row, {{"route", rowName(row)}});
  }
  // The labels of this family and the next are a small fixed set, so their samples are written
  // even while they are zero.
  out.family("vemra_sign_ins_total", "counter", "Demo sign-ins, by outcome.");
  out.sample("vemra_sign_ins_total", {{"outcome", "accepted"}}, signIns_.sum(0));
  out.sample("vemra_sign_ins_total", {{"outcome", "refused"}}, signIns_.sum(1));
  out.family("vemra_content_changes_total", "counter",
             "Article changes accepted by this instance, by operation.");
  for (std::size_t i = 0; i < kChangeNames.size(); ++i) {
    out.sample("vemra_content_changes_total", {{"operation", kChangeNames[i]}}, changes_.sum(i));
  }
}

}  // namespace vemra::web
