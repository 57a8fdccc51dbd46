#pragma once
// A minimal HTTP/1.1 client over loopback for tests: sends raw bytes, reads one response framed
// by Content-Length (or until the peer closes). Header-only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "support/layers.hpp"

namespace vemra::testing {

struct HttpReply {
  int status = 0;
  std::string head;  // status line and header fields
  std::string body;
  std::string header(const std::string& name) const {
    std::size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
      const std::size_t end = head.find("\r\n", pos + 2);
      const std::string line = head.substr(pos + 2, end - pos - 2);
      const std::size_t colon = line.find(':');
      if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), colon) == 0) {
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        return line.substr(v);
      }
      pos = end;
    }
    return "";
  }
};

// A loopback port free at the moment of asking, which another process may take before it is
// used: servers are started on one through startOnFreePorts (support/server_start.hpp).
inline std::uint16_t freePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

class Connection {
 public:
  explicit Connection(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  // One response; nothing when the peer closed first or nothing arrived in time.
  std::optional<HttpReply> read(int timeoutMs = 10'000, bool headRequest = false) {
    while (true) {
      const std::size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        HttpReply r;
        r.head = buffer_.substr(0, end);
        r.status = std::atoi(r.head.substr(9, 3).c_str());
        const std::string length = r.header("Content-Length");
        const std::size_t need = headRequest || length.empty() ? 0 : std::stoul(length);
        while (buffer_.size() < end + 4 + need) {
          if (!fill(timeoutMs)) return std::nullopt;
        }
        r.body = buffer_.substr(end + 4, need);
        buffer_.erase(0, end + 4 + need);
        return r;
      }
      if (!fill(timeoutMs)) return std::nullopt;
    }
  }

  // Whether the peer has closed (reads nothing more within the timeout counts as open).
  bool closedByPeer(int timeoutMs = 2'000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_PEEK) == 0;
  }

 private:
  bool fill(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  std::string buffer_;
};

// One request on a fresh connection.
inline std::optional<HttpReply> request(std::uint16_t port, const std::string& method,
                                        const std::string& target, const std::string& headers = "",
                                        const std::string& body = "") {
  Connection c(port);
  if (!c.connected()) return std::nullopt;
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n" + headers;
  if (!body.empty() || method == "POST" || method == "PUT")
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  req += "Connection: close\r\n\r\n" + body;
  if (!c.send(req)) return std::nullopt;
  return c.read(10'000, method == "HEAD");
}

}  // namespace vemra::testing
