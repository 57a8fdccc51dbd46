// The HTTP server while a handler of a request with a body waits (as an edit waits for its file
// write), or one of a request that the handler says may wait (as a session looked up in the
// database): the other connections of its thread are still answered, and its own connection
// still answers in order.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

#include "http/http_server_fixture.hpp"
#include "support/layers.hpp"

namespace vemra::http {
namespace {

// The fake handler, except that a request to /gate (with a body) or /may-wait waits until the
// test opens the gate, and so does the question whether to read the body of one to /ask-waits;
// the last two are requests the handler says may wait. One to /serve-throws throws only once
// its body has been read.
class GatedHandler : public FakeHandler {
 public:
  bool mayWait(const Request& request) const override {
    return request.path == "/may-wait" || request.path == "/ask-waits";
  }
  bool readsBody(const Request& request) const override {
    if (request.path == "/ask-waits") awaitGate();
    return FakeHandler::readsBody(request);
  }
  void serve(const Request& request, Response& response) const override {
    if (request.path == "/serve-throws") throw std::runtime_error("serve exploded");
    if (request.path == "/gate" || request.path == "/may-wait") awaitGate();
    FakeHandler::serve(request, response);
  }

  bool awaitWaiting(int count) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 3s, [&] { return waiting_ >= count; });
  }
  void open() {
    const std::lock_guard lock(mu_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  void awaitGate() const {
    std::unique_lock lock(mu_);
    ++waiting_;
    changed_.notify_all();
    // Bounded, so that a broken server fails the test instead of hanging it.
    changed_.wait_for(lock, 5s, [&] { return open_; });
  }

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  mutable int waiting_ = 0;
  bool open_ = false;
};

// One connection thread, so that every connection shares the thread of the waiting handler.
ServerOptions oneThread() {
  ServerOptions options = testOptions();
  options.threads = 1;
  return options;
}

const std::string kGatedPut = "PUT /gate HTTP/1.1\r\nHost: test\r\nContent-Length: 4\r\n\r\nedit";

class HttpServerWaitingHandler : public ::testing::Test {
 protected:
  ~HttpServerWaitingHandler() override { handler_.open(); }

  GatedHandler handler_;
  RunningServer server_{oneThread(), handler_};
};

TEST_F(HttpServerWaitingHandler, ReadsOfItsThreadAreAnsweredMeanwhile) {
  RawClient editor(server_.port());
  editor.send(kGatedPut);
  ASSERT_TRUE(handler_.awaitWaiting(1));

  for (int i = 0; i < 3; ++i) {
    RawClient reader(server_.port());
    const auto start = std::chrono::steady_clock::now();
    reader.send("GET /health HTTP/1.1\r\nHost: test\r\n\r\n");
    const auto read = reader.read();
    ASSERT_TRUE(read) << "a read waited for the edit";
    EXPECT_EQ(read->body, "GET /health ? []");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  }

  handler_.open();
  const auto edited = editor.read();
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->status, 200);
  EXPECT_EQ(edited->body, "PUT /gate ? [edit]");
}

TEST_F(HttpServerWaitingHandler, RequestsThatMayWaitHoldUpNoReadOfTheirThread) {
  // One without a body, and one whose body question waits.
  RawClient waiting(server_.port());
  waiting.send("GET /may-wait HTTP/1.1\r\nHost: test\r\n\r\n");
  RawClient asking(server_.port());
  asking.send("PUT /ask-waits HTTP/1.1\r\nHost: test\r\nContent-Length: 4\r\n\r\nedit");
  ASSERT_TRUE(handler_.awaitWaiting(2));

  RawClient reader(server_.port());
  reader.send("GET /health HTTP/1.1\r\nHost: test\r\n\r\n");
  const auto read = reader.read();
  ASSERT_TRUE(read) << "a read waited for a request that may wait";
  EXPECT_EQ(read->body, "GET /health ? []");

  handler_.open();
  const auto waited = waiting.read();
  const auto asked = asking.read();
  ASSERT_TRUE(waited && asked);
  EXPECT_EQ(waited->body, "GET /may-wait ? []");
  EXPECT_EQ(asked->body, "PUT /ask-waits ? [edit]");
}

TEST_F(HttpServerWaitingHandler, SeveralWaitAtOnceAndEachConnectionKeepsItsOrder) {
  // Two editors, each with a read pipelined behind its edit.
  RawClient first(server_.port());
  RawClient second(server_.port());
  for (RawClient* editor : {&first, &second}) {
    editor->send(kGatedPut + "GET /after HTTP/1.1\r\nHost: test\r\n\r\n");
  }
  ASSERT_TRUE(handler_.awaitWaiting(2)) << "the second edit waited for the first";

  handler_.open();
  for (RawClient* editor : {&first, &second}) {
    const auto edited = editor->read();
    const auto after = editor->read();
    ASSERT_TRUE(edited && after);
    EXPECT_EQ(edited->body, "PUT /gate ? [edit]");
    EXPECT_EQ(after->body, "GET /after ? []");
  }
}

TEST_F(HttpServerWaitingHandler, FailuresOfBodyHandlersAreStillAnsweredAndLogged) {
  const struct {
    std::string request;
    int status;
    std::string log;
  } cases[] = {
      {"PUT /serve-throws HTTP/1.1\r\nHost: test\r\nContent-Length: 1\r\n\r\nx", 500,
       "http: exception serving 127.0.0.1:"},
      {"PUT /out-of-memory HTTP/1.1\r\nHost: test\r\nContent-Length: 1\r\n\r\nx", 503,
       "http: out of memory serving a request; answered 503"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    RawClient client(server_.port());
    client.send(c.request);
    const auto reply = client.read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->header("Connection"), "close");
    EXPECT_TRUE(client.closedByServer());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace vemra::http
