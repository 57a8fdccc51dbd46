// Hostile clients over loopback against the executable: a header trickled in byte by byte,
// hundreds of idle kept-alive connections, running out of file descriptors, request smuggling
// shapes, and headers and bodies over the limits. Each is bounded in time; none may stop other
// clients from being served or change an article.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <tuple>

#include "content/content_query.hpp"
#include "reliability/server_harness.hpp"
#include "store/memory_store.hpp"
#include "support/layers.hpp"

namespace vemra::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;

const std::map<std::string, std::string> kPasswords = {{"VEMRA_DEMO_PASSWORD_ZADU", "zadu-pw"}};
// An article by zadu in the seed.
const std::string kArticle = "/api/content/built-with-ai";

// What became of a connection: the bytes it received and whether the server ended it.
struct Outcome {
  std::string received;
  bool closed = false;
};

// Reads until the server ends the connection or `limit` passes.
Outcome readUntilClosed(int fd, std::chrono::milliseconds limit) {
  Outcome out;
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
      out.closed = true;
      break;
    }
    out.received.append(chunk, static_cast<std::size_t>(n));
  }
  return out;
}

class HostileClients : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new RunningServer(kPasswords);
    token = server->signIn("zadu", "zadu-pw");
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server->ready()) << "the server did not start; VEMRA_SERVER_BIN=" << serverBinary();
    ASSERT_EQ(token.size(), 48u);
    article = server->get(kArticle).body;
    ASSERT_THAT(article, HasSubstr("\"slug\":\"built-with-ai\""));
  }
  // Nothing a hostile client sent may have changed the article.
  void TearDown() override { EXPECT_EQ(server->get(kArticle).body, article); }

  // An edit of the article that would succeed if it were ever executed.
  static std::string hiddenEdit() {
    const std::string body = R"({"title":"smuggled","body":"smuggled"})";
    return rawRequest("PUT", kArticle,
                      bearer(token) + "Content-Length: " + std::to_string(body.size()) + "\r\n",
                      body);
  }

  static RunningServer* server;
  static std::string token;
  std::string article;
};
RunningServer* HostileClients::server = nullptr;
std::string HostileClients::token;

TEST_F(HostileClients, HeaderTrickledOneByteASecondIsCutOffAfterTenSeconds) {
  const int slow = connectLoopback(server->port());
  ASSERT_GE(slow, 0);
  const auto start = Clock::now();
  const std::string header = rawRequest("GET", "/health", "Connection: keep-alive\r\n");
  std::size_t sent = 0;
  std::optional<Clock::duration> cutAfter;
  std::string replied;
  int served = 0, failed = 0;
  Clock::duration slowest{};
  for (auto nextClient = start; !cutAfter && Clock::now() - start < 15s;) {
    const auto now = Clock::now();
    if (now >= start + sent * 1s && sent < header.size()) {
      if (::send(slow, header.data() + sent, 1, MSG_NOSIGNAL) != 1) cutAfter = now - start;
      ++sent;
    }
    if (now >= nextClient) {
      // Everybody else is served as usual meanwhile.
      const HttpReply r = server->get("/api/content?limit=5");
      slowest = std::max(slowest, Clock::now() - now);
      ++(r.status == 200 ? served : failed);
      nextClient += 500ms;
    }
    const Outcome o = readUntilClosed(slow, 50ms);
    replied += o.received;
    if (o.closed && !cutAfter) cutAfter = Clock::now() - start;
  }
  ::close(slow);
  ASSERT_TRUE(cutAfter) << "still open after 15 s";
  EXPECT_GE(*cutAfter, 9500ms);
  EXPECT_LE(*cutAfter, 11500ms);
  EXPECT_EQ(replied, "");
  EXPECT_GE(served, 15);
  EXPECT_EQ(failed, 0);
  EXPECT_LT(slowest, 1s);
}

TEST_F(HostileClients, HundredsOfIdleConnectionsDoNotStopNewClients) {
  constexpr int kKeptAlive = 300, kSilent = 100;
  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < kKeptAlive + kSilent; ++i) {
    auto c = std::make_unique<Connection>(server->port());
    ASSERT_TRUE(c->connected()) << i;
    if (i < kKeptAlive) {
      ASSERT_TRUE(c->send(rawRequest("GET", "/health", "")));
      const auto reply = c->read(5'000);
      ASSERT_TRUE(reply && reply->status == 200) << i;
    }
    idle.push_back(std::move(c));
  }
  for (int i = 0; i < 20; ++i) {
    const auto start = Clock::now();
    EXPECT_EQ(server->get("/api/content?limit=3").status, 200);
    EXPECT_LT(Clock::now() - start, 1s);
  }
  // The kept-alive ones are still there to be used.
  for (int i = 0; i < kKeptAlive; i += 50) {
    ASSERT_TRUE(idle[static_cast<std::size_t>(i)]->send(rawRequest("GET", "/health", "")));
    const auto reply = idle[static_cast<std::size_t>(i)]->read(5'000);
    EXPECT_TRUE(reply && reply->status == 200) << i;
  }
}

TEST_F(HostileClients, SmugglingShapesAreRefusedAndTheConnectionClosed) {
  const std::string hidden = hiddenEdit();
  const std::string end = "0\r\n\r\n";
  // An edit by its author: the one kind of request whose body is read.
  const std::string front = "PUT " + kArticle + " HTTP/1.1\r\nHost: localhost\r\n" + bearer(token);
  const std::string lengthOfAll = "Content-Length: " + std::to_string(end.size() + hidden.size());
  const std::pair<const char*, std::string> cases[] = {
      {"Content-Length and Transfer-Encoding",
       front + lengthOfAll + "\r\nTransfer-Encoding: chunked\r\n\r\n" + end + hidden},
      {"Transfer-Encoding and Content-Length",
       front + "Transfer-Encoding: chunked\r\n" + lengthOfAll + "\r\n\r\n" + end + hidden},
      {"two differing Content-Length", front + "Content-Length: 0\r\nContent-Length: " +
                                           std::to_string(hidden.size()) + "\r\n\r\n" + hidden},
      {"malformed chunk size",
       front + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + hidden + "\r\n" + end},
      {"bare line feed in the header", front + "X-Bare: 1\nContent-Length: 0\r\n\r\n" + hidden},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const int fd = connectLoopback(server->port());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    const Outcome o = readUntilClosed(fd, 3s);
    ::close(fd);
    EXPECT_TRUE(o.closed);
    EXPECT_THAT(o.received, ::testing::StartsWith("HTTP/1.1 400 "));
    // One reply only: nothing hidden in the body was taken for a request.
    EXPECT_EQ(o.received.find("HTTP/1.1", 1), std::string::npos) << o.received;
  }
}

TEST_F(HostileClients, OversizedHeadersAndBodiesAreRefusedAndChangeNothing) {
  const std::string edit = R"({"title":"too big","body":"too big"})";
  const std::string bigBody = R"({"title":"too big","body":")" + std::string(8 << 20, 'x') + "\"}";
  std::string chunked;
  for (int i = 0; i < 9; ++i) chunked += "100000\r\n" + std::string(1 << 20, ' ') + "\r\n";
  chunked += "0\r\n\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"header under 64 KiB",
       rawRequest("GET", "/health", "X-Filler: " + std::string(60 << 10, 'a') + "\r\n"), 200},
      {"header over 64 KiB",
       rawRequest("PUT", kArticle,
                  bearer(token) + "X-Filler: " + std::string(65 << 10, 'a') +
                      "\r\nContent-Length: " + std::to_string(edit.size()) + "\r\n",
                  edit),
       431},
      {"body over 8 MiB by its length",
       rawRequest("PUT", kArticle,
                  bearer(token) + "Content-Length: " + std::to_string(bigBody.size()) + "\r\n",
                  bigBody),
       413},
      {"chunked body over 8 MiB",
       rawRequest("PUT", kArticle, bearer(token) + "Transfer-Encoding: chunked\r\n", chunked), 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connection client(server->port());
    ASSERT_TRUE(client.connected());
    client.send(c.request);  // the server may stop reading part-way: that is its right
    const auto reply = client.read(5'000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    if (c.status == 413) {
      EXPECT_EQ(reply->body, "{\"error\":\"request body too large\"}\n");
    }
    if (c.status != 200) {
      EXPECT_TRUE(client.closedByPeer(3'000));
    }
  }
}

// One request on a kept-alive connection; an empty reply (status 0) when none came.
HttpReply exchange(Connection& c, const std::string& method, const std::string& target,
                   const std::string& fields, const std::string& body = "") {
  const std::string length =
      body.empty() ? "" : "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (!c.send(rawRequest(method, target, fields + length, body))) return {};
  return c.read(5'000).value_or(HttpReply{});
}

std::string edit(const std::string& title) { return R"({"title":")" + title + R"(","body":"b"})"; }

// Out of descriptors: a server whose hard limit is low closes its longest-idle kept-alive
// connections so that every new client is served, logs the shortage, and saves edits once
// descriptors are free.
TEST(HostileClientsDescriptors, RunningOutOfDescriptorsClosesTheLongestIdleConnectionsFirst) {
  TempDir dir;
  const fs::path wrapper = dir.path() / "low-nofile";
  const fs::path file = dir.path() / "content.json";
  // A hard limit too, so that the server cannot raise it at start; and one CPU, so that the
  // server runs one thread and what it holds besides connections does not depend on the machine.
  std::ofstream(wrapper) << "#!/bin/sh\nulimit -n 64 || exit 97\n"
                         << "cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')\n"
                         << "exec taskset -c \"$cpu\" '" << serverBinary() << "'\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  auto env = kPasswords;
  env["VEMRA_CONTENT_FILE"] = file.string();
  RunningServer server(env, wrapper.string());
  ASSERT_TRUE(server.ready());
  // Every path the server takes while out of descriptors runs once before: with no descriptor
  // left, the undefined-behaviour sanitizer cannot open the pipe through which it checks an object
  // of a dynamic type it has not met yet, and reports a valid object as invalid.
  const std::string auth = bearer(server.signIn("zadu", "zadu-pw"));
  ASSERT_EQ(server.send("PUT", kArticle, auth, edit("before")).status, 200);

  // More kept-alive clients than descriptors, one after another: each is answered and waits.
  constexpr int kClients = 100;
  std::vector<std::unique_ptr<Connection>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<Connection>(server.port()));
    ASSERT_TRUE(clients.back()->connected()) << i;
    const auto reply = exchange(*clients.back(), "GET", "/health", "");
    ASSERT_EQ(reply.status, 200) << "client " << i << " was not served";
  }
  // The first ones were closed for room; the newest still work.
  EXPECT_TRUE(clients.front()->closedByPeer(1'000));
  for (int i = kClients - 10; i < kClients; ++i) {
    EXPECT_EQ(exchange(*clients[static_cast<std::size_t>(i)], "GET", "/health", "").status, 200)
        << "client " << i;
  }
  clients.clear();

  EXPECT_EQ(server.send("PUT", kArticle, auth, edit("descriptors back")).status, 200);
  EXPECT_TRUE(server.serving());
  const std::string log = server.killAndReadLog();
  // Saved: a restart from what the kill left finds it.
  const auto restarted = openMemoryStore({}, file.string());
  ASSERT_TRUE(restarted) << restarted.error().message;
  EXPECT_EQ(findArticle(*(*restarted)->snapshot(), "built-with-ai").value().title,
            "descriptors back");
  EXPECT_THAT(log, HasSubstr("too many open files; retrying in"));
  EXPECT_FALSE(logShowsAFault(log)) << log;
}

std::optional<long> serverPeakKiB() { return serverMemoryKiB("VmHWM:"); }

// A value takes far more room in a decoded tree than in the text: a body of tiny values is given
// up on long before it can take the server's memory, and a large but sane edit still goes through.
TEST(HostileClientsMemory, BodiesOfTinyValuesAreRefusedWithoutSwellingTheServer) {
  RunningServer server(kPasswords);
  ASSERT_TRUE(server.ready());
  const std::string auth = bearer(server.signIn("zadu", "zadu-pw"));
  const std::string article = server.get(kArticle).body;
  const auto before = serverPeakKiB();
  ASSERT_TRUE(before) << "the server's process was not found";

  constexpr std::size_t kSize = (8 << 20) - 16;  // just within the body limit
  std::string zeros = "[0", members = R"({"title":"t","body":"b")";
  while (zeros.size() < kSize - 2) zeros += ",0";
  while (members.size() < kSize - 8) members += R"(,"a":0)";
  const std::tuple<std::string, std::string, std::string, std::string> cases[] = {
      {"POST", "/api/auth/sudo", "", zeros + "]"},
      {"PUT", kArticle, auth, members + "}"},
  };
  for (const auto& [method, target, headers, body] : cases) {
    SCOPED_TRACE(method + " " + target);
    const HttpReply reply = server.send(method, target, headers, body);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, "{\"error\":\"invalid JSON\"}\n");
  }
  const auto after = serverPeakKiB();
  ASSERT_TRUE(after);
  EXPECT_LT(*after - *before, 200 * 1024) << "KiB of peak memory for two 8 MiB bodies";
  EXPECT_EQ(server.get(kArticle).body, article);

  // Past the article's bounds an edit is refused whole; within them it goes through.
  std::string badges = R"({"title":"Many badges","body":"b","badges":["b0")";
  for (int i = 1; i < 5'000; ++i) badges += ",\"b" + std::to_string(i) + "\"";
  const HttpReply tooMany = server.send("PUT", kArticle, auth, badges + "]}");
  EXPECT_EQ(tooMany.status, 400);
  EXPECT_EQ(tooMany.body, "{\"error\":\"content too large\"}\n");
  EXPECT_EQ(server.get(kArticle).body, article);
  std::string fifty = R"({"title":"Many badges","body":"b","badges":["b0")";
  for (int i = 1; i < 50; ++i) fifty += ",\"b" + std::to_string(i) + "\"";
  EXPECT_EQ(server.send("PUT", kArticle, auth, fifty + "]}").status, 200);
}

// Chunked framing that never ends its line (a chunk extension, a trailer field, a chunk size of
// endless digits) is neither header nor body, so neither limit covers it: it must be refused once
// it passes the header limit, rather than held in memory for as long as the client sends.
TEST(HostileClientsChunks, EndlessChunkFramingIsRefusedWithoutSwellingTheServer) {
  RunningServer server(kPasswords);
  ASSERT_TRUE(server.ready());
  // An edit by its author, whose body the server reads.
  const std::string auth = bearer(server.signIn("zadu", "zadu-pw"));
  const auto before = serverPeakKiB();
  ASSERT_TRUE(before) << "the server's process was not found";
  constexpr std::size_t kSent = 24 << 20;  // per case, three times the body limit
  const std::pair<const char*, std::string> cases[] = {
      {"chunk extension", "1;ext="}, {"trailer field", "0\r\nX-Trailer: "}, {"chunk size", "0"}};
  const std::string piece(64 << 10, '0');
  for (const auto& [name, start] : cases) {
    SCOPED_TRACE(name);
    const int fd = connectLoopback(server.port());
    ASSERT_GE(fd, 0);
    const std::string head =
        rawRequest("PUT", kArticle, auth + "Transfer-Encoding: chunked\r\n") + start;
    ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(head.size()));
    // The client goes on until the server answers or stops reading.
    for (std::size_t sent = 0; sent < kSent; sent += piece.size()) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0 || ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) !=
                                      static_cast<ssize_t>(piece.size())) {
        break;
      }
    }
    const Outcome o = readUntilClosed(fd, 3s);
    ::close(fd);
    EXPECT_THAT(o.received, ::testing::StartsWith("HTTP/1.1 400 "));
    EXPECT_TRUE(o.closed);
  }
  const auto after = serverPeakKiB();
  ASSERT_TRUE(after);
  EXPECT_LT(*after - *before, 32 * 1024) << "KiB of peak memory for three endless lines";
  EXPECT_TRUE(server.serving());
}

}  // namespace
}  // namespace vemra::testing
