// The HTTP server over real loopback sockets. The client side is raw POSIX sockets, so that every
// byte on the wire, malformed ones included, is the test's own.

#include "http/http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "http/http_date.hpp"
#include "http/http_server_fixture.hpp"
#include "support/layers.hpp"

namespace vemra::http {
namespace {

// Sends literal request bytes to a running server over loopback and checks what it answers, when
// it closes the connection and how long it waits. In most tests a RawClient sends text, read()
// returns one parsed response, and the body, which echoes method, path, query and request body,
// shows what reached the handler. The fixture declares the handler before the server built on it,
// so the handler is constructed first and destroyed last. Tests that need other options, or the
// listening steps themselves, set up their own pair. The descriptor shortage runs in a child
// process, which reports through its exit code.
class HttpServerTest : public ::testing::Test {
 protected:
  // `extra` must hold whole header lines, each ending in CRLF, because just the blank line that
  // ends the header is added after it. With "Connection: close\r\n" the request ends in
  // "close\r\n\r\n".
  std::string get(std::string_view target, std::string_view extra = "") {
    return std::string("GET ") + std::string(target) + " HTTP/1.1\r\nHost: test\r\n" +
           std::string(extra) + "\r\n";
  }

  FakeHandler handler_;
  RunningServer server_{testOptions(), handler_};
};

void expectServerError(const std::optional<ParsedResponse>& response, int status,
                       std::string_view body) {
  // A failed ASSERT leaves this helper but not the calling test. It is here to keep the lines
  // below from dereferencing an empty optional.
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, status);
  EXPECT_EQ(response->header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(response->header("Connection"), "close");
  EXPECT_EQ(response->count("Date"), 1u);
  EXPECT_EQ(response->body, body);
}

TEST_F(HttpServerTest, AnswersWithDecodedPathRawQueryBodyDateAndLength) {
  RawClient client(server_.port());
  // The path arrives decoded, "a%20b" as "a b", while the query stays raw, so "%41" is not turned
  // into "A".
  client.send("POST /echo/a%20b?x=%41&y HTTP/1.1\r\nHost: test\r\nContent-Length: 5\r\n\r\nhello");
  const auto response = client.read();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(response->body, "POST /echo/a b ?x=%41&y [hello]");
  EXPECT_EQ(response->header("Content-Length"), std::to_string(response->body.size()));
  EXPECT_TRUE(
      std::regex_match(response->header("Date"),
                       std::regex(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|)"
                                  R"(May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d GMT)")))
      << response->header("Date");
  // HTTP/1.1 connections persist by default, so staying open needs no Connection header. The next
  // request on the same client relies on that.
  EXPECT_EQ(response->count("Connection"), 0u);

  // Chunked bodies (the coding's name in any case) are read whole before the handler runs; the
  // connection stays open.
  client.send(
      "PUT /echo HTTP/1.1\r\nHost: test\r\nTransfer-Encoding:  Chunked \r\n\r\n"
      "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n");
  // The chunks of 3 and 2 bytes join to "abcde". The extension ";ext=1" belongs to the size line
  // and must not show up in the body.
  const auto chunked = client.read();
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->body, "PUT /echo ? [abcde]");
}

TEST(HttpDate, FormatsImfFixdate) {
  // The date text is 29 characters long; the extra element holds the terminating null that
  // EXPECT_STREQ needs.
  char text[kHttpDateLength + 1];
  formatHttpDate(784111777, text);
  EXPECT_STREQ(text, "Sun, 06 Nov 1994 08:49:37 GMT");
  // 2000 is a century year that is still a leap year, being divisible by 400. One second earlier
  // would be 28 February.
  formatHttpDate(951782400, text);  // a leap day
  EXPECT_STREQ(text, "Tue, 29 Feb 2000 00:00:00 GMT");
}

TEST_F(HttpServerTest, OptionsAsteriskIsAnsweredByTheServerItself) {
  RawClient client(server_.port());
  client.send("OPTIONS * HTTP/1.1\r\nHost: test\r\n\r\n");
  const auto response = client.read();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->header("Content-Length"), "0");
  // With Content-Length and Date accounted for, a count of two rules out further headers such as
  // Content-Type or Connection.
  ASSERT_EQ(response->headers.size(), 2u);
  EXPECT_EQ(response->count("Date"), 1u);
  // The counter tells a reply made by the server from one made by the handler, which the status
  // alone would not.
  EXPECT_EQ(handler_.served.load(), 0);

  // Other methods with "*" are the handler's to refuse; the connection is still usable.
  client.send("GET * HTTP/1.1\r\nHost: test\r\n\r\n");
  const auto other = client.read();
  ASSERT_TRUE(other);
  EXPECT_EQ(other->body, "GET * ? []");
  EXPECT_EQ(handler_.served.load(), 1);
}

TEST_F(HttpServerTest, RefusesMalformedAndAmbiguousRequestsAndCloses) {
  struct Case {
    const char* name;
    std::string request;
  };
  // Take the first framing case: by Content-Length 4 the body is "0\r\n\r" and the next request
  // starts at a stray line feed, while by chunked coding the body is all five bytes and the next
  // request starts at "GET /smuggled". Since two readers could disagree about the boundary, the
  // whole request has to be refused.
  const Case cases[] = {
      {"garbage request line", "NOT HTTP AT ALL\r\n\r\n"},
      {"missing version", "GET /\r\nHost: test\r\n\r\n"},
      {"bare line feeds", "GET / HTTP/1.1\nHost: test\n\n"},
      {"malformed escape in path", get("/a%zz")},
      {"relative target", get("a/b")},
      {"authority target", get("example.test:80")},
      {"unsupported version", "GET / HTTP/2.0\r\nHost: test\r\n\r\n"},
      // Framing that a proxy could read differently; each hides a second request in the body.
      {"content length and chunked",
       "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n" +
           get("/smuggled")},
      {"chunked and content length",
       "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n"
       "0\r\n\r\n" +
           get("/smuggled")},
      {"gzip before content length",
       "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip\r\nContent-Length: 5\r\n\r\n"
       "hello" +
           get("/smuggled")},
      {"gzip alone",
       "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip\r\n\r\n" + get("/smuggled")},
      {"chunked not last",
       "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n"},
      {"gzip then chunked fields",
       "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: "
       "chunked\r\n\r\n0\r\n\r\n"},
      {"chunked on HTTP/1.0", "POST /echo HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
      {"two different lengths",
       "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nhello"},
      {"malformed chunk size",
       "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: "
       "chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"},
      {"negative length", "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: -1\r\n\r\n"},
  };
  // Every case needs a fresh connection, since a refusal ends the one it was sent on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(server_.port());
    client.send(c.request);
    const auto response = client.read();
    expectServerError(response, 400, "400 Bad Request");
    // Closing matters as much as the status: on a connection left open, the bytes after the
    // refused request could be taken for a new one.
    EXPECT_TRUE(client.closedByServer());
  }
  // Zero covers the hidden requests as well as the outer ones; a single "/smuggled" reaching the
  // handler would raise the count.
  EXPECT_EQ(handler_.served.load(), 0);
}

TEST_F(HttpServerTest, AnswersHttp10AndKeepsItAliveOnlyWhenAsked) {
  {
    RawClient client(server_.port());
    // HTTP/1.0 does not require a Host header, so its absence must not lead to a 400 here.
    client.send("GET /one HTTP/1.0\r\n\r\n");
    const auto response = client.read();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusLine, "HTTP/1.0 200 OK");
    EXPECT_EQ(response->body, "GET /one ? []");
    EXPECT_EQ(response->count("Connection"), 0u);
    EXPECT_TRUE(client.closedByServer());
  }
  RawClient client(server_.port());
  client.send("GET /one HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
  const auto first = client.read();
  ASSERT_TRUE(first);
  // Closing is the HTTP/1.0 default, so the server has to confirm keep-alive explicitly for the
  // client to know that it may send again.
  EXPECT_EQ(first->header("Connection"), "keep-alive");
  client.send("GET /two HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
  const auto second = client.read();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->body, "GET /two ? []");
}

TEST_F(HttpServerTest, ClosesAfterConnectionClose) {
  RawClient client(server_.port());
  client.send(get("/last", "Connection: close\r\n"));
  const auto response = client.read();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->header("Connection"), "close");
  EXPECT_TRUE(client.closedByServer());
}

TEST_F(HttpServerTest, AnswersPipelinedRequestsInOrder) {
  RawClient client(server_.port());
  // The three requests go out in one write. The second has a body of 3 bytes, so the server must
  // stop exactly after "abc" to find the start of the third.
  client.send(get("/1") + "POST /2 HTTP/1.1\r\nHost: test\r\nContent-Length: 3\r\n\r\nabc" +
              get("/3"));
  for (const char* expected : {"GET /1 ? []", "POST /2 ? [abc]", "GET /3 ? []"}) {
    const auto response = client.read();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, expected);
  }
}

TEST_F(HttpServerTest, HeadCarriesTheLengthButNoBody) {
  RawClient client(server_.port());
  // The second request is pipelined so that its response follows the HEAD response directly on the
  // wire, where stray body bytes would be noticed.
  client.send("HEAD /page HTTP/1.1\r\nHost: test\r\n\r\n" + get("/after"));
  // The flag is needed because the header announces a length although no body follows; without it
  // the client would wait for those bytes or take them from the next response.
  const auto head = client.read(/*head=*/true);
  ASSERT_TRUE(head);
  // The length is that of the body the handler produced for this request, "HEAD /page ? []", which
  // is 15 bytes.
  EXPECT_EQ(head->header("Content-Length"), std::to_string(std::string("HEAD /page ? []").size()));
  // Had a body been sent, these bytes would be it rather than the next status line.
  const auto after = client.read();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(after->body, "GET /after ? []");
}

TEST_F(HttpServerTest, NoContentResponsesCarryNoLengthAndNoBody) {
  RawClient client(server_.port());
  // As with HEAD, the pipelined request exposes a stray body: leftover bytes would spoil the
  // status line of the second response.
  client.send(get("/empty") + get("/after"));
  const auto empty = client.read();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 204);
  EXPECT_EQ(empty->count("Content-Length"), 0u);
  const auto after = client.read();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "GET /after ? []");
}

TEST_F(HttpServerTest, ExpectContinueSendsTheInterimReplyWhenTheBodyIsWanted) {
  RawClient client(server_.port());
  client.send(
      "PUT /doc HTTP/1.1\r\nHost: test\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
  // The interim reply is a status line of 21 characters and two CRLFs, 25 bytes. Reading just
  // those leaves the final response untouched for read(), and the body is held back until they
  // have arrived.
  EXPECT_EQ(client.readExactly(25), "HTTP/1.1 100 Continue\r\n\r\n");
  client.send("hello");
  const auto response = client.read();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "PUT /doc ? [hello]");
  EXPECT_EQ(response->count("Connection"), 0u);
}

TEST_F(HttpServerTest, ExpectContinueWithoutInterestAnswersAtOnceAndCloses) {
  RawClient client(server_.port());
  client.send(
      "PUT /no-body HTTP/1.1\r\nHost: test\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
  // The first bytes to arrive must already be the final response. An interim "100 Continue" would
  // show up here as the wrong status line.
  const auto response = client.read();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(response->body, "PUT /no-body ? []");
  // The client was promised no interim reply and may or may not send its 5 bytes, so the server
  // cannot tell where a next request would begin and has to close.
  EXPECT_EQ(response->header("Connection"), "close");
  // The unread body must not be taken for a request.
  client.send("hello");
  EXPECT_TRUE(client.closedByServer());
}

TEST_F(HttpServerTest, RefusesHeadersOverTheLimit) {
  // The two sizes lie on either side of 64 KiB: 61440 and 71680 bytes against 65536. The rest of
  // the header adds well under a hundred bytes, so it cannot move either size across the boundary.
  for (const std::size_t size : {60u * 1024u, 70u * 1024u}) {
    SCOPED_TRACE(size);
    RawClient client(server_.port());
    client.send(get("/big-header", "X-Filler: " + std::string(size, 'a') + "\r\n"));
    const auto response = client.read();
    if (size < 64 * 1024) {
      ASSERT_TRUE(response);
      EXPECT_EQ(response->status, 200);
    } else {
      expectServerError(response, 431, "431 Request Header Fields Too Large");
      EXPECT_TRUE(client.endedCleanly());
    }
  }
}

TEST_F(HttpServerTest, HeaderSentTooSlowlyIsCutOffWithoutAReply) {
  struct Case {
    const char* name;
    std::string first;  // a whole request answered before the slow one
    std::string partial;
    bool pipelined;  // partial sent in the same write as first
  };
  const std::string half = "GET /slow HTTP/1.1\r\nHo";
  const Case cases[] = {
      {"nothing sent", "", "", false},
      {"half a header", "", half, false},
      // The clock of the first request, armed at accept, is still pending here: the slow header
      // must be timed from its own first byte and still be cut off.
      {"half a header after a quick request", get("/quick"), half, false},
      {"half a header pipelined behind a request", get("/quick"), half, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient slow(server_.port());
    // In the pipelined case the start of the slow header may reach the server before it has
    // answered the first request, so no later arrival of data is there to start its clock.
    slow.send(c.pipelined ? c.first + c.partial : c.first);
    // The first answer is read before the clock below starts, so that the time it takes does not
    // count towards the wait and its bytes are not left in front of the close.
    if (!c.first.empty()) {
      ASSERT_TRUE(slow.read());
    }
    const auto start = std::chrono::steady_clock::now();
    if (!c.pipelined) slow.send(c.partial);
    // Another connection is served while the slow one waits.
    RawClient other(server_.port());
    other.send(get("/meanwhile"));
    const auto served = other.read();
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, "GET /meanwhile ? []");

    EXPECT_TRUE(slow.closedByServer());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the server gave the header some time instead of closing at once;
    // the upper one, that it did not wait without end. The gap between them leaves room for
    // scheduling delays.
    EXPECT_GE(elapsed, 250ms);
    EXPECT_LT(elapsed, 2s);
  }
}

TEST_F(HttpServerTest, IdleKeptAliveConnectionWaitsOnlyUntilTheIdleTimeout) {
  RawClient client(server_.port());
  client.send(get("/first"));
  ASSERT_TRUE(client.read());
  // Longer than the header timeout, shorter than the idle one.
  std::this_thread::sleep_for(500ms);
  client.send(get("/second"));
  const auto second = client.read();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->body, "GET /second ? []");

  // A later request's header is timed from its first byte.
  std::this_thread::sleep_for(400ms);
  client.send("GET /third HTTP/1.1\r\n");
  // The clock starts once the partial header is sent. The 400 ms of idling before it must not
  // count against the header, or the close would come too early for the bound below.
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(client.closedByServer());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);

  // The idle check needs a new connection because the server has just cut off the other one.
  RawClient idle(server_.port());
  idle.send(get("/first"));
  ASSERT_TRUE(idle.read());
  start = std::chrono::steady_clock::now();
  EXPECT_TRUE(idle.endedCleanly());
  const auto waited = std::chrono::steady_clock::now() - start;
  // The server may start its idle clock before the client has finished reading the response and
  // taken `start`, so the measured wait can fall slightly short of the timeout; 50 ms allow for
  // that.
  EXPECT_GE(waited, testOptions().idleTimeout - 50ms);
  EXPECT_LT(waited, testOptions().idleTimeout + 1s);
}

TEST_F(HttpServerTest, HandlerExceptionAnswers500AndTheServerKeepsServing) {
  const std::string requests[] = {
      get("/throw"),
      // readsBody is asked first when the client waits for 100 Continue.
      "PUT /throw HTTP/1.1\r\nHost: test\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n",
  };
  for (const auto& request : requests) {
    ::testing::internal::CaptureStderr();
    {
      // The inner block ends the failing connection before the captured log is read, so the close
      // has been seen by then.
      RawClient client(server_.port());
      client.send(request);
      // The body must be exactly the generic status text. The exception's own message, "exploded",
      // belongs in the log and must not reach the client.
      expectServerError(client.read(), 500, "500 Internal Server Error");
      EXPECT_TRUE(client.closedByServer());
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("exploded"), std::string::npos) << log;
    // Exactly one line feed means one log line per failure: an exception reported twice, or spread
    // over several lines, fails here.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    // A second connection is needed to show that the server survived, since the 500 closed the
    // first.
    RawClient next(server_.port());
    next.send(get("/fine"));
    const auto fine = next.read();
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->status, 200);
  }
}

TEST_F(HttpServerTest, ClientLeavingMidResponseIsANormalEnd) {
  // Each client goes out of scope right after sending, without reading the response it asked for,
  // so the server's writes meet a peer that has gone. Failing there must not harm the request that
  // follows.
  for (int i = 0; i < 3; ++i) {
    RawClient client(server_.port());
    client.send(get("/big"));
  }
  RawClient client(server_.port());
  client.send(get("/fine"));
  const auto fine = client.read();
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
}

// Unlike the plain-text errors checked by expectServerError, this refusal has a JSON body that
// ends in a line feed. The client is taken by reference because the end of its connection is
// checked after the response has been read.
void expectBodyTooLarge(RawClient& client) {
  const auto response = client.read();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 413);
  EXPECT_EQ(response->header("Content-Type"), "application/json");
  EXPECT_EQ(response->header("Connection"), "close");
  EXPECT_EQ(response->body, "{\"error\":\"request body too large\"}\n");
  EXPECT_TRUE(client.endedCleanly());
}

// Builds the header alone; the caller appends the body or leaves it out. The declared length can
// therefore be tested apart from the bytes really sent.
std::string sized(std::size_t length) {
  return "PUT /size HTTP/1.1\r\nHost: test\r\nContent-Length: " + std::to_string(length) +
         "\r\n\r\n";
}

TEST(HttpServerLimits, RefusesBodiesOverTheConfiguredLimit) {
  FakeHandler handler;
  ServerOptions options = testOptions();
  options.bodyLimit = 1024;
  RunningServer server(options, handler);
  {
    RawClient client(server.port());
    // A body of exactly 1024 bytes must pass: the limit is the largest size allowed, not the first
    // one refused.
    client.send(sized(1024) + std::string(1024, 'b'));
    const auto response = client.read();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "1024");
  }
  {
    // The client goes on sending the body after the refusal, as uploads do; the refusal must
    // still reach it rather than a reset.
    SCOPED_TRACE("declared length");
    RawClient client(server.port());
    client.send(sized(1024 * 1024) + std::string(1024 * 1024, 'b'));
    expectBodyTooLarge(client);
  }
  {
    SCOPED_TRACE("chunks that add up to too much");
    RawClient client(server.port());
    // Chunk sizes are hexadecimal, so "400" is 1024 bytes, exactly the limit, and the next chunk
    // of 1 byte makes 1025. No single chunk is too large; the server has to keep a running total.
    client.send(
        "PUT /size HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n"
        "400\r\n" +
        std::string(1024, 'b') + "\r\n1\r\nb\r\n0\r\n\r\n");
    expectBodyTooLarge(client);
  }
  // The body at the limit is the one request served; both refusals happened without the handler's
  // serving them.
  EXPECT_EQ(handler.served.load(), 1);
}

TEST(HttpServerLimits, AHandlersLimitForOneRequestTakesThePlaceOfTheServers) {
  FakeHandler handler;
  ServerOptions options = testOptions();
  options.bodyLimit = 1024;
  RunningServer server(options, handler);
  // The length is written directly after `framing`, so that text must end where a number may
  // follow. The chunked case ends it with a filler header, which turns the number into "X-Pad: 0".
  const auto upload = [](std::string_view framing, std::size_t length) {
    return "POST /upload HTTP/1.1\r\nHost: test\r\n" + std::string(framing) +
           std::to_string(length) + "\r\n\r\n";
  };
  {
    RawClient client(server.port());
    // This body is above the server's limit of 1024, so it can pass only if the handler's limit
    // replaces that one instead of being combined with it as a minimum.
    client.send(upload("Content-Length: ", FakeHandler::kUploadLimit) +
                std::string(FakeHandler::kUploadLimit, 'b'));
    const auto response = client.read();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, std::to_string(FakeHandler::kUploadLimit));
  }
  {
    SCOPED_TRACE("declared beyond the handler's limit");
    RawClient client(server.port());
    client.send(upload("Content-Length: ", FakeHandler::kUploadLimit + 1) +
                std::string(FakeHandler::kUploadLimit + 1, 'b'));
    expectBodyTooLarge(client);
  }
  {
    SCOPED_TRACE("chunks beyond the handler's limit");
    RawClient client(server.port());
    // "1001" is hexadecimal for 4097 and has to equal kUploadLimit + 1. If that constant changes,
    // this literal must change with it, or the chunk's size and data no longer match.
    client.send(upload("Transfer-Encoding: chunked\r\nX-Pad: ", 0) + "1001\r\n" +
                std::string(FakeHandler::kUploadLimit + 1, 'b') + "\r\n0\r\n\r\n");
    expectBodyTooLarge(client);
  }
  {
    SCOPED_TRACE("other requests keep the server's limit");
    RawClient client(server.port());
    // 2048 bytes lie between the two limits, over the server's 1024 and under the handler's 4096
    // for uploads, so a refusal here shows that the larger limit stayed with its own request.
    client.send(sized(2048) + std::string(2048, 'b'));
    expectBodyTooLarge(client);
  }
  EXPECT_EQ(handler.served.load(), 1);
}

TEST(HttpServerLimits, DefaultBodyLimitIsEightMebibytes) {
  FakeHandler handler;
  RunningServer server(testOptions(), handler);
  {
    RawClient client(server.port());
    client.send(sized(kBigBody) + std::string(kBigBody, 'b'));
    const auto response = client.read();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, std::to_string(kBigBody));
  }
  RawClient client(server.port());
  // No body follows the header, so the refusal has to come from the declared length alone. A
  // server that waited to count the bytes would not answer.
  client.send(sized(kBigBody + 1));
  expectBodyTooLarge(client);
}

TEST(HttpServerListen, ReportsAddressErrors) {
  FakeHandler handler;
  RunningServer first(testOptions(), handler);
  // `first` stays alive to the end of the test and keeps this port occupied, which makes the
  // "already in use" case certain.
  const std::string taken = "127.0.0.1:" + std::to_string(first.port());
  // The last address fails because an IPv6 host needs brackets: without them, the colon before the
  // port cannot be told from those of the host.
  const std::pair<std::string, std::string> cases[] = {
      {taken, "listen tcp " + taken + ": address already in use"},
      {"8080", "listen tcp 8080: address 8080: missing port in address"},
      {":99999", "listen tcp :99999: address :99999: invalid port"},
      {":http", "listen tcp :http: address :http: invalid port"},
      {"::1:80", "listen tcp ::1:80: address ::1:80: malformed host"},
  };
  for (const auto& [address, message] : cases) {
    SCOPED_TRACE(address);
    // run() is not called: address errors must already come back from listen(), as a value that
    // carries the message.
    Server server(ServerOptions{.address = address}, handler);
    const auto listening = server.listen();
    ASSERT_FALSE(listening);
    EXPECT_EQ(listening.error().message, message);
  }
}

TEST(HttpServerListen, ListensOnNamedAndUnnamedHosts) {
  FakeHandler handler;
  // Port 0 lets the system pick a free port, so the tests cannot collide; the number picked is
  // read back through port().
  for (const char* address : {"localhost:0", ":0", "[::]:0"}) {
    SCOPED_TRACE(address);
    ServerOptions options = testOptions();
    options.address = address;
    RunningServer server(options, handler);
    ASSERT_NE(server.port(), 0);
    RawClient client(server.port());  // IPv4 loopback reaches every one of them
    client.send("GET /x HTTP/1.1\r\nHost: test\r\n\r\n");
    const auto response = client.read();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
  }
}

TEST(HttpServerRun, StopBeforeRunStillEndsRunWithSuccess) {
  FakeHandler handler;
  Server server(testOptions(), handler);
  ASSERT_TRUE(server.listen());
  // The stop arrives before there is a loop to end, so it has to be remembered. If it were lost,
  // run() would block and the test would hang.
  server.stop();
  EXPECT_TRUE(server.run());
}

// Out of descriptors, the server keeps the connection waiting and retries after a pause that
// doubles, then serves it once descriptors are free again. Run in a child process: it lowers the
// process's descriptor limit for good.
void acceptRetriesWhenOutOfDescriptors() {
  char logPath[] = "/tmp/vemra-accept-XXXXXX";
  // mkstemp replaces the X's in place, which is why the path is a writable array. The file stays
  // usable through its descriptor after the name is unlinked.
  const int logFd = ::mkstemp(logPath);
  // Standard error is about to be pointed at the log file, so that the server's messages can be
  // counted. This copy keeps the way to the real one for the failure report at the end.
  const int report = ::dup(STDERR_FILENO);
  if (logFd < 0 || report < 0 || ::dup2(logFd, STDERR_FILENO) < 0) std::_Exit(2);
  ::unlink(logPath);

  FakeHandler handler;
  ServerOptions options = testOptions();
  options.threads = 1;
  RunningServer server(options, handler);
  {
    // The serving thread is up and every path of a request has run once.
    RawClient warmUp(server.port());
    warmUp.send("GET /warm HTTP/1.1\r\nHost: test\r\n\r\n");
    // Each kind of failure has its own exit code, 3 for the warm-up. _Exit ends the child at once,
    // without running destructors while the server is still serving.
    if (!warmUp.read()) std::_Exit(3);
  }
  // The server has seen the warm-up connection end: with no idle connection to close for room,
  // only the pauses can wait for descriptors.
  std::this_thread::sleep_for(100ms);
  // A few descriptors above those in use now, then take them all but one for the client.
  std::vector<int> spare{::dup(STDIN_FILENO)};
  // dup returns the lowest free number, so spare[0] marks the end of the range in use. If it is
  // 10, the limit becomes 18 and the numbers up to 17 stay available. The hard limit is lowered
  // too, and an unprivileged process cannot raise that again.
  const rlimit limit{static_cast<rlim_t>(spare[0] + 8), static_cast<rlim_t>(spare[0] + 8)};
  if (spare[0] < 0 || ::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(4);
  // Duplicates until dup fails at the limit; closing the last one then frees a single slot, which
  // the client's own socket takes.
  for (int fd; (fd = ::dup(STDIN_FILENO)) >= 0;) spare.push_back(fd);
  ::close(spare.back());
  spare.pop_back();
  RawClient client(server.port());  // the server has no descriptor left to accept it with
  // Connecting and sending succeed without an accept, because the kernel completes the handshake
  // and queues the connection on the listening socket.
  client.send("GET /late HTTP/1.1\r\nHost: test\r\n\r\n");
  // The shortage has to last through several pauses, or there would be no doubling to see in the
  // log.
  std::this_thread::sleep_for(300ms);
  // Frees the descriptors before the answer is awaited; the server's next retry can then accept
  // the queued connection.
  for (int fd : spare) ::close(fd);
  const auto response = client.read();

  std::string log(4096, '\0');
  // The log's descriptor shares its file position with standard error, which stands after the last
  // message; pread reads from offset 0 regardless and does not move it. A failed read returns -1,
  // which the maximum turns into an empty log.
  log.resize(
      static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(logFd, log.data(), log.size(), 0))));
  const auto retries = std::count(log.begin(), log.end(), '\n');
  // 5 + 10 + 20 + 40 + 80 + 160 ms cover the 300 ms: about six lines, never hundreds.
  const bool ok = response && response->body == "GET /late ? []" &&
                  log.find("too many open files; retrying in 5ms") != std::string::npos &&
                  log.find("retrying in 10ms") != std::string::npos && retries >= 3 && retries < 12;
  if (!ok) {
    const std::string why = std::string(response ? "answered" : "no answer") + "; log:\n" + log;
    // Goes to the saved descriptor, since standard error still leads to the log file.
    if (::write(report, why.data(), why.size()) < 0) std::_Exit(5);
    std::_Exit(1);
  }
  std::_Exit(0);
}

// With no descriptor left, the undefined-behaviour sanitizer cannot open the pipe through which
// it probes memory on a type-cache miss, and misreports a valid object. This tells the death
// test's child, a fresh run of this program, to skip that one check; it does nothing in the
// child itself, whose environment already carries the setting.
class SkipVptrCheckInChild {
 public:
  SkipVptrCheckInChild() {
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    const int file = ::mkstemp(path_);
    if (file < 0) return;
    const bool written = ::write(file, "vptr_check:*\n", 13) == 13;
    ::close(file);
    if (!written) return;
    const char* inherited = std::getenv("UBSAN_OPTIONS");
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable has been replaced.
    if (inherited) previous_ = inherited;
    // Sanitizer options are separated by colons, so an inherited "a=1" becomes "a=1:suppressions="
    // and the path, while an unset variable gives no leading colon.
    const std::string options =
        previous_.value_or("") + (inherited ? ":" : "") + "suppressions=" + path_;
    ::setenv("UBSAN_OPTIONS", options.c_str(), 1);
    active_ = true;
  }
  // Restores the variable and removes the file. This must not happen before the child has ended,
  // as the child reads both when it starts.
  ~SkipVptrCheckInChild() {
    if (!active_) return;
    if (previous_) {
      ::setenv("UBSAN_OPTIONS", previous_->c_str(), 1);
    } else {
      ::unsetenv("UBSAN_OPTIONS");
    }
    ::unlink(path_);
  }
  // A copy would restore the environment and unlink the file a second time, possibly while the
  // original is still in use.
  SkipVptrCheckInChild(const SkipVptrCheckInChild&) = delete;
  SkipVptrCheckInChild& operator=(const SkipVptrCheckInChild&) = delete;

 private:
  char path_[32] = "/tmp/vemra-ubsan-XXXXXX";
  // Empty when the variable was not set at all, so that the destructor can tell unsetting it from
  // restoring an empty value.
  std::optional<std::string> previous_;
  // Set once the file is written and the environment changed; until then the destructor has
  // nothing to undo.
  bool active_ = false;
};

TEST(HttpServerAccept, RetriesAfterDoublingPausesWhenOutOfDescriptors) {
  // The "threadsafe" style starts the program anew for the child instead of just forking, so the
  // child does not begin as a copy of a process with threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Must come before EXPECT_EXIT and outlive it: the child inherits the environment as it stands
  // when it is started.
  const SkipVptrCheckInChild sanitizerOptions;
  EXPECT_EXIT(acceptRetriesWhenOutOfDescriptors(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vemra::http
