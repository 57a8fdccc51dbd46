// What a hostile client cannot make the HTTP server hold: bodies that no endpoint takes, bodies
// and replies that never finish, more memory than the budget, a failed allocation.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "http/http_server_fixture.hpp"
#include "support/layers.hpp"

namespace vemra::http {
namespace {

using Clock = std::chrono::steady_clock;

std::string put(std::string_view target, std::size_t length, std::string_view body = "") {
  return "PUT " + std::string(target) +
         " HTTP/1.1\r\nHost: test\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" +
         std::string(body);
}

const std::string kHidden = "GET /hidden HTTP/1.1\r\nHost: test\r\n\r\n";

TEST(HttpServerBodies, ABodyNoEndpointTakesIsNotReadAndTheConnectionCloses) {
  FakeHandler handler;
  RunningServer server(testOptions(), handler);
  const std::string chunked =
      "PUT /no-body HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::pair<const char*, std::string> cases[] = {
      {"declared length", put("/no-body", kHidden.size()) + kHidden},
      {"declared length, body never sent", put("/no-body", 8 * 1024 * 1024)},
      {"chunked", chunked + "25\r\n" + kHidden.substr(0, 0x25) + "\r\n0\r\n\r\n"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    RawClient client(server.port());
    client.send(bytes);
    const auto response = client.read();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "PUT /no-body ? []");
    EXPECT_EQ(response->header("Connection"), "close");
    // Nothing of the body is taken for a request.
    EXPECT_TRUE(client.closedByServer());
  }
}

struct DeadlineCase {
  const char* name;
  std::string request;
};

// Deadlines short enough for a test; the client stops half-way and waits.
TEST(HttpServerDeadlines, ABodyOrReplyThatDoesNotFinishInTimeClosesTheConnection) {
  FakeHandler handler;
  ServerOptions options = testOptions();
  options.bodyTimeout = 400ms;
  options.writeTimeout = 400ms;
  RunningServer server(options, handler);
  const DeadlineCase cases[] = {
      {"body trickled in", put("/size", 1000, "only part of it")},
      {"chunked body trickled in",
       "PUT /size HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"},
      // The 8 MiB reply is more than the connection's buffers can take.
      {"reply never read", "GET /big HTTP/1.1\r\nHost: test\r\n\r\n"},
  };
  for (const DeadlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(server.port(), 16 * 1024);
    const auto start = Clock::now();
    client.send(c.request);
    std::this_thread::sleep_for(options.writeTimeout + 600ms);
    // Whatever arrived is less than a whole reply, and then the connection ends.
    std::size_t received = 0;
    bool closed = false;
    while (!closed && received < kBigBody && Clock::now() - start < 5s) {
      closed = client.closedByServer();
      received += client.drain();
    }
    EXPECT_TRUE(closed);
    EXPECT_LT(received, kBigBody);
  }
  // The server serves as before.
  RawClient client(server.port());
  client.send(put("/size", 5, "hello"));
  const auto response = client.read();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "5");
}

void expectServerBusy(const std::optional<ParsedResponse>& response) {
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 503);
  EXPECT_EQ(response->header("Content-Type"), "application/json");
  EXPECT_EQ(response->header("Retry-After"), "1");
  EXPECT_EQ(response->header("Connection"), "close");
  EXPECT_EQ(response->body, "{\"error\":\"server busy\"}\n");
}

TEST(HttpServerBudget, BodiesAndRepliesOverTheBudgetAre503AndTheBudgetComesBack) {
  FakeHandler handler;
  ServerOptions options = testOptions();
  options.memoryBudget = 64 * 1024;
  RunningServer server(options, handler);
  const std::string body40k(40 * 1024, 'b');
  {
    SCOPED_TRACE("one body over the budget");
    RawClient client(server.port());
    client.send(put("/size", 100 * 1024));
    expectServerBusy(client.read());
    EXPECT_TRUE(client.closedByServer());
  }
  {
    SCOPED_TRACE("a reply over the budget");
    RawClient client(server.port());
    client.send("GET /big HTTP/1.1\r\nHost: test\r\n\r\n");
    expectServerBusy(client.read());
  }
  {
    SCOPED_TRACE("two bodies that do not fit together");
    RawClient first(server.port());
    first.send(put("/size", body40k.size(), "b"));
    std::this_thread::sleep_for(100ms);  // the first holds its share
    RawClient second(server.port());
    second.send(put("/size", body40k.size(), body40k));
    expectServerBusy(second.read());
    // The connection that holds its share is served to the end.
    first.send(body40k.substr(1));
    const auto served = first.read();
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, std::to_string(body40k.size()));
  }
  // Every share has come back: two bodies of 40 KiB one after the other fit, as before.
  RawClient client(server.port());
  for (int i = 0; i < 2; ++i) {
    client.send(put("/size", body40k.size(), body40k));
    const auto served = client.read();
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
  }
  // A body that fills the budget exactly fits it.
  const std::string whole(options.memoryBudget, 'b');
  client.send(put("/size", whole.size(), whole));
  const auto filled = client.read();
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->status, 200);
  EXPECT_EQ(filled->body, std::to_string(whole.size()));
  // The refused bodies never reached the handler; the refused reply was made and dropped.
  EXPECT_EQ(handler.served.load(), 5);
}

TEST(HttpServerOutOfMemory, AFailedAllocationAnswers503AndIsLoggedAtMostOnceASecond) {
  FakeHandler handler;
  RunningServer server(testOptions(), handler);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 20; ++i) {
    RawClient client(server.port());
    client.send("GET /out-of-memory HTTP/1.1\r\nHost: test\r\n\r\n");
    expectServerBusy(client.read());
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Twenty failures in well under a second: one line, two if a second began between them.
  const auto lines = std::count(log.begin(), log.end(), '\n');
  EXPECT_GE(lines, 1) << log;
  EXPECT_LE(lines, 2) << log;
  EXPECT_NE(log.find("out of memory serving a request"), std::string::npos) << log;

  RawClient client(server.port());
  client.send("GET /fine HTTP/1.1\r\nHost: test\r\n\r\n");
  const auto fine = client.read();
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
}

}  // namespace
}  // namespace vemra::http
