#pragma once
// The HTTP server's tests over real loopback sockets: a handler that echoes what it was given
// (with a few paths that misbehave on purpose), a raw client whose every byte on the wire is the
// test's own, and a server run on a thread of its own. Header-only.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "http/http_server.hpp"
#include "support/layers.hpp"

namespace vemra::http {

using namespace std::chrono_literals;
namespace bhttp = boost::beast::http;

constexpr std::size_t kBigBody = 8 * 1024 * 1024;

// Echoes what it was given, with a few paths that misbehave on purpose.
class FakeHandler : public RequestHandler {
 public:
  bool readsBody(const Request& request) const override {
    if (request.path == "/throw") throw std::runtime_error("readsBody exploded");
    return request.path != "/no-body";
  }
  // "/upload" takes bodies up to 4 KiB, whatever the server's limit.
  std::optional<std::size_t> bodyLimit(const Request& request) const override {
    if (request.path == "/upload") return kUploadLimit;
    return std::nullopt;
  }
  static constexpr std::size_t kUploadLimit = 4096;

  void serve(const Request& request, Response& response) const override {
    served.fetch_add(1);
    if (request.path == "/throw") throw std::runtime_error("serve exploded");
    if (request.path == "/out-of-memory") throw std::bad_alloc();
    if (request.path == "/empty") {
      response.result(bhttp::status::no_content);
      response.body() = "dropped";
      return;
    }
    if (request.path == "/size" || request.path == "/upload") {
      response.body() = std::to_string(request.message.body().size());
      return;
    }
    if (request.path == "/big") {
      response.body().assign(kBigBody, 'x');
      return;
    }
    response.set(bhttp::field::content_type, "text/plain");
    response.body() = std::string(request.method()) + " " + request.path + " ?" + request.query +
                      " [" + request.message.body() + "]";
  }

  mutable std::atomic<int> served{0};
};

struct ParsedResponse {
  std::string statusLine;
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::size_t count(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& [key, value] : headers) n += boost::beast::iequals(key, name);
    return n;
  }
  std::string header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (boost::beast::iequals(key, name)) return value;
    }
    return "";
  }
};

// One client connection with a receive timeout, so that a server that never answers fails the
// test instead of hanging it.
class RawClient {
 public:
  // receiveBuffer: the socket's receive buffer in bytes, when it should be small; 0 for the
  // system's.
  explicit RawClient(std::uint16_t port, int receiveBuffer = 0)
      : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (fd_ < 0) throw std::runtime_error("socket failed");
    timeval timeout{3, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (receiveBuffer > 0) {
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("connect failed");
    }
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;  // the server closed: later reads tell the test what it sent
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads one response; a HEAD response carries no body. None when the connection ends (or the
  // timeout passes) before a whole response arrived.
  std::optional<ParsedResponse> read(bool head = false) {
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return std::nullopt;
    }
    ParsedResponse response;
    std::istringstream lines(pending_.substr(0, end + 2));
    pending_.erase(0, end + 4);
    std::string line;
    std::getline(lines, line);
    response.statusLine = line.substr(0, line.size() - 1);
    response.status = std::atoi(response.statusLine.c_str() + 9);
    while (std::getline(lines, line) && line.size() > 1) {
      const std::size_t colon = line.find(':');
      response.headers.emplace_back(line.substr(0, colon),
                                    line.substr(colon + 2, line.size() - colon - 3));
    }
    const std::size_t length =
        head ? 0 : std::strtoull(response.header("Content-Length").c_str(), nullptr, 10);
    while (pending_.size() < length) {
      if (!fill()) return std::nullopt;
    }
    response.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return response;
  }

  // The exact next bytes, for the interim 100 Continue line.
  std::string readExactly(std::size_t n) {
    while (pending_.size() < n && fill()) {
    }
    std::string out = pending_.substr(0, n);
    pending_.erase(0, out.size());
    return out;
  }

  // Reads and forgets what has arrived; how many bytes.
  std::size_t drain() {
    std::size_t n = 0;
    do {
      n += pending_.size();
      pending_.clear();
    } while (fill());
    return n;
  }

  // Whether the server has closed the connection with nothing more sent (end of stream or reset);
  // false when bytes arrive or the timeout passes with the connection still open.
  bool closedByServer() {
    const End end = nextEnd();
    return end == End::clean || end == End::reset;
  }

  // Whether the server ended the connection with an orderly end of stream, not a reset: a reset
  // can destroy a reply that the client has not read yet.
  bool endedCleanly() { return nextEnd() == End::clean; }

 private:
  enum class End { clean, reset, open };

  End nextEnd() {
    if (!pending_.empty()) return End::open;
    char byte;
    const ssize_t n = ::recv(fd_, &byte, 1, 0);
    if (n == 0) return End::clean;
    if (n < 0) return errno == ECONNRESET ? End::reset : End::open;
    pending_.push_back(byte);
    return End::open;
  }

  bool fill() {
    char chunk[64 * 1024];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    pending_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  std::string pending_;
};

// A server on a free loopback port, run on a thread of its own and stopped at the end.
class RunningServer {
 public:
  RunningServer(ServerOptions options, const RequestHandler& handler)
      : server_(std::move(options), handler) {
    const auto listening = server_.listen();
    if (!listening) throw std::runtime_error(listening.error().message);
    thread_ = std::thread([this] { result_ = server_.run(); });
  }
  ~RunningServer() {
    server_.stop();
    thread_.join();
    EXPECT_TRUE(result_) << result_.error().message;
  }
  std::uint16_t port() const { return server_.port(); }

 private:
  Server server_;
  Status result_;
  std::thread thread_;
};

inline ServerOptions testOptions() {
  ServerOptions options;
  options.address = "127.0.0.1:0";
  options.headerTimeout = 300ms;
  options.idleTimeout = 1200ms;
  options.threads = 2;
  return options;
}

}  // namespace vemra::http
