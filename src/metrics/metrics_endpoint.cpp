/*
 * Answers a request by checking its path first, then its method, and gathers metrics once both
 * fit. Each source appends to one shared MetricsText, whose string then becomes the body; HEAD
 * takes the same steps as GET.
 */
#include "metrics/metrics_endpoint.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>

namespace vemra::metrics {

namespace beast = boost::beast::http;

MetricsEndpoint::MetricsEndpoint(std::vector<const MetricsSource*> sources)
    : sources_(std::move(sources)) {}

void MetricsEndpoint::serve(const http::Request& r, http::Response& w) const {
  // Holds for the 404 and 405 answers; a successful one replaces it below.
  w.set(beast::field::content_type, "text/plain; charset=utf-8");
  if (r.path != "/metrics") {
    w.result(beast::status::not_found);
    w.body() = "404 page not found\n";
    return;
  }
  const auto method = r.message.method();
  if (method != beast::verb::get && method != beast::verb::head) {
    w.result(beast::status::method_not_allowed);
    w.set(beast::field::allow, "GET, HEAD");
    w.body().clear();
    return;
  }
  MetricsText text;
  for (const MetricsSource* source : sources_) source->writeMetrics(text);
  w.result(beast::status::ok);
  w.set(beast::field::content_type, MetricsText::kContentType);
  w.body() = text.take();
}

}  // namespace vemra::metrics
