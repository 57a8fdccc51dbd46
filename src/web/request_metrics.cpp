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

// Methods outside the common set share one label, so that clients cannot grow the series.
std::size_t methodIndex(beast::verb method) {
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

std::size_t statusClassIndex(unsigned status) {
  if (status < 100) return 4;  // not a status a handler sets; counted with the failures
  return std::min<std::size_t>(status / 100, 5) - 1;
}

}  // namespace

void RequestMetrics::record(std::optional<std::size_t> route, beast::verb method, unsigned status,
                            std::chrono::nanoseconds duration) {
  const std::size_t row = route.value_or(kRoutes - 1);
  requests_.add((row * kMethods + methodIndex(method)) * kStatusClasses + statusClassIndex(status));
  latency_.record(row, duration);
}

void RequestMetrics::writeMetrics(metrics::MetricsText& out) const {
  auto routeName = [this](std::size_t row) { return row < kRouteCount ? routes_[row] : kUnrouted; };
  // Series appear once they have counted something.
  out.family("vemra_http_requests_total", "counter",
             "HTTP requests answered, by route pattern, method and status class.");
  for (std::size_t row = 0; row < kRoutes; ++row) {
    for (std::size_t m = 0; m < kMethods; ++m) {
      for (std::size_t c = 0; c < kStatusClasses; ++c) {
        const std::uint64_t n = requests_.sum((row * kMethods + m) * kStatusClasses + c);
        if (n == 0) continue;
        out.sample("vemra_http_requests_total",
                   {{"route", routeName(row)},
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
    latency_.write(out, "vemra_http_request_duration_seconds", row, {{"route", routeName(row)}});
  }
  out.family("vemra_sign_ins_total", "counter", "Demo sign-ins, by outcome.");
  out.sample("vemra_sign_ins_total", {{"outcome", "accepted"}}, signIns_.sum(0));
  out.sample("vemra_sign_ins_total", {{"outcome", "refused"}}, signIns_.sum(1));
}

}  // namespace vemra::web
