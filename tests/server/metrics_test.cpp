// The metrics listener of the executable: off unless configured, a reply that promtool accepts,
// and counters that move with the requests made.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "support/http_client.hpp"
#include "support/layers.hpp"
#include "support/process.hpp"
#include "support/server_start.hpp"

namespace vemra::testing {
namespace {

namespace fs = std::filesystem;

// The value of one sample line, found by its name and labels exactly as written; -1 when absent.
double sampleValue(const std::string& text, const std::string& series) {
  // The newline before and the space after pin the match to a whole series at the start of a line,
  // so a longer name or a "# HELP" line cannot match. A sample on the very first line needs a
  // newline put in front of the text, as scrape() does.
  const std::size_t at = text.find("\n" + series + " ");
  if (at == std::string::npos) return -1;
  // The 2 skips the newline and the space: for series "a" in "\na 3\n" the rest is "3\n", and stod
  // stops after the number.
  return std::stod(text.substr(at + series.size() + 2));
}

// Each test starts a process of its own, unlike a suite-wide server, so counters begin afresh and
// tests can expect exact values. A derived fixture overrides SetUp and calls start() with further
// variables.
class Metrics : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }

  void start(std::map<std::string, std::string> env) {
    ASSERT_FALSE(serverBinary().empty()) << "VEMRA_SERVER_BIN is not set";
    env["VEMRA_DEMO_PASSWORD_ZADU"] = "zadu-pass";
    // The ports come back in the order of the names given here: the API's first, the metrics
    // listener's second.
    StartedServer started =
        startOnFreePorts(serverBinary(), env, {"VEMRA_HTTP_ADDR", "VEMRA_METRICS_ADDR"});
    server = std::move(started.process);
    port = started.ports[0];
    metricsPort = started.ports[1];
    ASSERT_TRUE(started.listening);
    ASSERT_TRUE(
        server->waitFor("VEMRA metrics listening on 127.0.0.1:" + std::to_string(metricsPort)));
    // Polls the metrics port only. A probe of the API port would add connections and requests to
    // the very counters under test.
    for (int i = 0; i < 200 && !request(metricsPort, "GET", "/metrics"); ++i) usleep(20'000);
  }

  std::string scrape() {
    auto reply = request(metricsPort, "GET", "/metrics");
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void. After a failed scrape the text is empty and sampleValue gives -1 for each
    // series.
    EXPECT_TRUE(reply && reply->status == 200);
    return reply ? "\n" + reply->body : "";
  }

  std::uint16_t port = 0;
  std::uint16_t metricsPort = 0;
  std::unique_ptr<ServerProcess> server;
};

TEST_F(Metrics, ReplyPassesPromtool) {
  // Some traffic and a refused sign-in come first, so that labelled series are part of the text
  // being checked.
  ASSERT_TRUE(request(port, "GET", "/api/content"));
  ASSERT_TRUE(
      request(port, "POST", "/api/auth/sudo", "", R"({"username":"zadu","password":"no"})"));
  auto reply = request(metricsPort, "GET", "/metrics");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  const fs::path file = fs::temp_directory_path() / ("vemra-metrics-" + std::to_string(getpid()));
  // The temporary stream closes at the end of this statement, so the file is complete before
  // promtool reads it.
  std::ofstream(file) << reply->body;
  // promtool prints its findings (lint problems included) and fails on any of them.
  FILE* check = popen(("promtool check metrics < " + file.string() + " 2>&1").c_str(), "r");
  ASSERT_NE(check, nullptr) << "promtool could not be started";
  std::string findings;
  char chunk[512];
  while (fgets(chunk, sizeof chunk, check) != nullptr) findings += chunk;
  // pclose returns the wait status, which is 0 only if the command exited normally with 0.
  // Standard error was joined to the pipe, so findings holds both streams.
  const int status = pclose(check);
  fs::remove(file);
  EXPECT_EQ(status, 0) << "promtool (installed by scripts/bootstrap --test):\n" << findings;
  EXPECT_EQ(findings, "");
}

TEST_F(Metrics, CountersMoveWithRequests) {
  const std::string contentOk =
      R"(vemra_http_requests_total{route="/api/content",method="GET",status="2xx"})";
  // The label holds the route and not the requested path: /api/content/no-such-article is counted
  // under /api/content/. Requests for many slugs thus share one series.
  const std::string detailMissing =
      R"(vemra_http_requests_total{route="/api/content/",method="GET",status="4xx"})";
  // The redirect for /api//content is counted under the route "none".
  const std::string redirected =
      R"(vemra_http_requests_total{route="none",method="GET",status="3xx"})";
  const std::string preflight =
      R"(vemra_http_requests_total{route="/api/content",method="OPTIONS",status="2xx"})";
  const std::string contentLatency =
      R"(vemra_http_request_duration_seconds_count{route="/api/content"})";
  const std::string before = scrape();
  EXPECT_EQ(sampleValue(before, contentOk), -1) << "a series appears once it has counted";
  // The sign-in outcomes differ from the request series: they are present with 0 before the first
  // sign-in.
  EXPECT_EQ(sampleValue(before, R"(vemra_sign_ins_total{outcome="accepted"})"), 0);

  std::size_t bodyBytes = 0;
  for (int i = 0; i < 3; ++i) {
    auto reply = request(port, "GET", "/api/content?limit=5");
    ASSERT_TRUE(reply && reply->status == 200);
    // The 4 is the CRLF CRLF between head and body, so the sum is what these three replies take on
    // the wire.
    bodyBytes += reply->head.size() + 4 + reply->body.size();
  }
  ASSERT_EQ(request(port, "GET", "/api/content/no-such-article")->status, 404);
  ASSERT_EQ(request(port, "GET", "/api//content")->status, 301);
  ASSERT_EQ(request(port, "OPTIONS", "/api/content")->status, 204);
  ASSERT_EQ(
      request(port, "POST", "/api/auth/sudo", "", R"({"username":"zadu","password":"zadu-pass"})")
          ->status,
      200);
  ASSERT_EQ(request(port, "POST", "/api/auth/sudo", "", R"({"username":"zadu","password":"wrong"})")
                ->status,
            401);

  // One connection is held open while the counts are read.
  Connection held(port);
  // Reading the reply proves that the server has accepted the connection before the scrape. The
  // object stays in scope, so the connection is still open while the counts are taken.
  ASSERT_TRUE(held.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n") && held.read());
  const std::string after = scrape();
  EXPECT_EQ(sampleValue(after, contentOk), 3);
  // The latency series has no method label, so 3 GETs and 1 OPTIONS make 4.
  EXPECT_EQ(sampleValue(after, contentLatency), 4) << "the preflight shares the route";
  EXPECT_EQ(sampleValue(after, detailMissing), 1);
  EXPECT_EQ(sampleValue(after, redirected), 1);
  EXPECT_EQ(sampleValue(after, preflight), 1);
  EXPECT_EQ(sampleValue(after, R"(vemra_sign_ins_total{outcome="accepted"})"), 1);
  EXPECT_EQ(sampleValue(after, R"(vemra_sign_ins_total{outcome="refused"})"), 1);
  // A lower bound only, because the other replies between the two scrapes add bytes as well.
  EXPECT_GE(sampleValue(after, "vemra_http_sent_bytes_total") -
                sampleValue(before, "vemra_http_sent_bytes_total"),
            static_cast<double>(bodyBytes));
  // Three article lists, the 404, the 301, the preflight and two sign-ins make 8 connections, and
  // the held one makes 9. The scrapes go to the other listener and add none.
  EXPECT_EQ(sampleValue(after, "vemra_http_connections_total") -
                sampleValue(before, "vemra_http_connections_total"),
            9);
  // Not exactly 1, since the server may not yet have noticed that an earlier connection was
  // closed.
  EXPECT_GE(sampleValue(after, "vemra_http_connections_open"), 1);
  EXPECT_TRUE(std::regex_search(
      after, std::regex(R"(\nvemra_build_info\{version="[^"]+",build_date="\d{4}-\d{2}-\d{2}",)"
                        R"(compiler="[^"]+"\} 1\n)")));
  for (const char* figure : {"process_start_time_seconds", "process_resident_memory_bytes",
                             "process_cpu_seconds_total", "process_open_fds", "process_max_fds"}) {
    // An absent series gives -1, so this also fails when a figure is missing.
    EXPECT_GT(sampleValue(after, figure), 0) << figure;
  }
  // The metrics listener's own requests are not counted with the API's.
  EXPECT_EQ(after.find("/metrics"), std::string::npos);
}

// A server that mirrors its store to a content file in a folder of its own.
class StoreMetricsWithFile : public Metrics {
 protected:
  // The folder is emptied before the server starts: a content file left there would be loaded, and
  // the count of one write for the seed would no longer hold.
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    start({{"VEMRA_CONTENT_FILE", (dir / "content.json").string()}});
  }
  void TearDown() override {
    // The server goes before its folder, so that no running process still uses the files being
    // removed.
    server.reset();
    fs::remove_all(dir);
  }

  const fs::path dir =
      fs::temp_directory_path() / ("vemra-metrics-store-" + std::to_string(getpid()));
};

TEST_F(StoreMetricsWithFile, ASaveMovesTheWritesAndTheRevisions) {
  const std::string before = scrape();
  EXPECT_EQ(sampleValue(before, "vemra_content_file_writes_total"), 1)
      << "the seed, written at start";
  EXPECT_EQ(sampleValue(before, "vemra_content_file_write_failures_total"), 0);
  EXPECT_EQ(sampleValue(before, "vemra_content_articles"), 560);
  EXPECT_EQ(sampleValue(before, "vemra_store_info{kind=\"memory\"}"), 1);
  // The seed is the starting state and counts as no revision.
  EXPECT_EQ(sampleValue(before, "vemra_content_revisions"), 0);

  const auto signedIn =
      request(port, "POST", "/api/auth/sudo", "", R"({"username":"zadu","password":"zadu-pass"})");
  std::smatch token;
  ASSERT_TRUE(signedIn &&
              std::regex_search(signedIn->body, token, std::regex(R"re("token":"([0-9a-f]+)")re")));
  const std::string auth = "Authorization: Bearer " + token[1].str() + "\r\n";
  const std::string edit = R"({"title":"Edited","body":"New body","status":"published"})";
  ASSERT_EQ(request(port, "PUT", "/api/content/built-with-ai", auth, edit)->status, 200);
  // Refused: neither a write nor a revision.
  ASSERT_EQ(request(port, "PUT", "/api/content/built-with-ai", auth, R"({"title":""})")->status,
            400);
  // The same edit once more: content that does not differ is still written and still recorded as a
  // revision.
  ASSERT_EQ(request(port, "PUT", "/api/content/built-with-ai", auth, edit)->status, 200);

  const std::string after = scrape();
  // One write for the seed and one for each accepted edit, 1 + 2 = 3; the refused edit in between
  // adds nothing.
  EXPECT_EQ(sampleValue(after, "vemra_content_file_writes_total"), 3);
  EXPECT_EQ(sampleValue(after, "vemra_content_file_write_seconds_count"), 3);
  EXPECT_EQ(sampleValue(after, "vemra_content_file_write_failures_total"), 0);
  EXPECT_EQ(sampleValue(after, "vemra_content_articles"), 560);
  EXPECT_EQ(sampleValue(after, "vemra_content_revisions"), 2);
  EXPECT_EQ(sampleValue(after, R"(vemra_content_changes_total{operation="updated"})"), 2);
  EXPECT_EQ(sampleValue(after, R"(vemra_content_changes_total{operation="created"})"), 0);
}

TEST_F(Metrics, OnlyGetOrHeadOnTheMetricsPath) {
  EXPECT_EQ(request(metricsPort, "GET", "/")->status, 404);
  // The path has to match exactly; nothing is served below it.
  EXPECT_EQ(request(metricsPort, "GET", "/metrics/x")->status, 404);
  auto post = request(metricsPort, "POST", "/metrics");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(post->header("Allow"), "GET, HEAD");
  EXPECT_EQ(request(metricsPort, "HEAD", "/metrics")->status, 200);
}

TEST(MetricsOff, NoListenerAndNoLogLineByDefault) {
  ASSERT_FALSE(serverBinary().empty()) << "VEMRA_SERVER_BIN is not set";
  StartedServer started = startOnFreePorts(serverBinary(), {});
  ASSERT_TRUE(started.listening);
  ServerProcess& server = *started.process;
  ASSERT_TRUE(server.waitFor("VEMRA listening on"));
  // Waits until the server answers, so that start-up is over before the log is checked for
  // silence.
  for (int i = 0; i < 200 && !request(started.ports.front(), "GET", "/health"); ++i) {
    usleep(20'000);
  }
  // The start-up log is exactly the two usual lines.
  EXPECT_FALSE(server.nextLine(std::chrono::milliseconds(300)));
  // These are the profile line and the listening line; a metrics line would make it three.
  EXPECT_EQ(server.seen().size(), 2u);
}

}  // namespace
}  // namespace vemra::testing
