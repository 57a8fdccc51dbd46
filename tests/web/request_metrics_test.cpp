// The request metrics' series: the route label of the site's answers, and the accepted article
// changes counted by operation.

#include "web/request_metrics.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/layers.hpp"
#include "web/app.hpp"
#include "web/route_table.hpp"

namespace vemra {
namespace {

namespace beast = boost::beast::http;
using ::testing::HasSubstr;
using ::testing::Not;

// Writes the metrics into a text of its own on each call, so a result shows the counts as they
// stand at that moment.
std::string shown(const RequestMetrics& metrics) {
  MetricsText text;
  metrics.writeMetrics(text);
  return text.take();
}

TEST(RequestMetrics, TheSiteRowIsToldApartByWhatItAnswered) {
  struct Case {
    std::string path;
    unsigned status;
    std::string route;
  } cases[] = {
      {"/", 200, "page"},
      {"/content/built-with-ai", 200, "page"},
      {"/index.html", 200, "page"},
      {"/assets/index-abc123.js", 200, "asset"},
      {"/favicon.svg", 304, "asset"},
      {"/media/photo.jpg", 200, "media"},
      {"/content/no-such-article", 404, "not-found"},
      {"/assets/missing.js", 404, "not-found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A new object for each row keeps the expected count at 1. With one object for the whole
    // table, the three "page" rows would add up to 3 and the checks would depend on their order.
    RequestMetrics metrics(App::routePatterns());
    metrics.record(routeFor(c.path), c.path, beast::verb::get, c.status,
                   std::chrono::milliseconds(1));
    const std::string text = shown(metrics);
    EXPECT_THAT(text, HasSubstr("vemra_http_requests_total{route=\"" + c.route + "\""));
    EXPECT_THAT(text, HasSubstr("vemra_http_request_duration_seconds_count{route=\"" + c.route +
                                "\"} 1\n"));
    // None of these paths may leave "/" behind as a label, whatever their answer was.
    EXPECT_THAT(text, Not(HasSubstr("route=\"/\"")));
  }
}

TEST(RequestMetrics, OnlyAcceptedChangesOfArticlesAreCounted) {
  RequestMetrics metrics(App::routePatterns());
  const auto record = [&](std::string_view path, beast::verb method, unsigned status) {
    metrics.record(routeFor(path), path, method, status, std::chrono::milliseconds(1));
  };
  record("/api/content", beast::verb::post, 201);
  record("/api/content", beast::verb::post, 409);
  record("/api/content", beast::verb::get, 200);
  record("/api/content/a", beast::verb::put, 200);
  record("/api/content/a", beast::verb::put, 200);
  record("/api/content/a", beast::verb::put, 412);
  record("/api/content/a", beast::verb::delete_, 204);
  record("/api/content/a", beast::verb::delete_, 404);
  record("/api/content/categories", beast::verb::put, 200);
  const std::string text = shown(metrics);
  // Of the two POSTs only the 201 counts, of the three article PUTs the two with 200, and of the
  // two DELETEs the 204. The PUT on the categories also got 200, yet "updated" stays at 2, because
  // that path is not an article's. The three lines are sought as one string, so their order and
  // the absence of other lines between them are checked too.
  EXPECT_THAT(text, HasSubstr("vemra_content_changes_total{operation=\"created\"} 1\n"
                              "vemra_content_changes_total{operation=\"updated\"} 2\n"
                              "vemra_content_changes_total{operation=\"deleted\"} 1\n"));
}

}  // namespace
}  // namespace vemra
