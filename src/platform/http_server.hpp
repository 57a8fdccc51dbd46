#pragma once
// The HTTP/1.1 server: plain TCP, one thread per CPU the process may run on, each connection on
// a task of its own; keep-alive and pipelined requests answered in order; HTTP/1.0 answered.
//
// Its own answers, before any handler runs: OPTIONS * (200, Content-Length 0); a malformed
// request or target (400, then close); a header over the header limit (431, then close); a body
// over the body limit (413 with {"error":"request body too large"}, then close); framing that
// could smuggle a request (Transfer-Encoding with Content-Length, a Transfer-Encoding other than
// exactly "chunked", chunked on HTTP/1.0: 400, then close); a handler that throws (500, then
// close, and one log line). Its error replies are plain text ("400 Bad Request"). A header must
// arrive within the header timeout, counted from accept for the first request and from the
// first byte of each later one; an idle kept-alive connection waits without a deadline. No other
// time limit, except that a connection the server closes itself reads and discards the client's
// remaining input for at most half a second, so that the final reply is not lost to a reset.
//
// Expect: 100-continue: the interim 100 goes out when the handler's readsBody is true; otherwise
// the handler is served with an empty body and the connection closes after the reply.
// Accept failures (out of descriptors) are logged and retried after a pause doubling from 5 ms
// to 1 s.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/error.hpp"
#include "platform/http_observer.hpp"
#include "platform/http_types.hpp"

namespace vemra::http {

struct ServerOptions {
  // host:port; an empty host means every local address.
  std::string address;
  std::chrono::milliseconds headerTimeout{10'000};
  std::size_t headerLimit = 64 * 1024;
  std::size_t bodyLimit = 8 * 1024 * 1024;
  // 0: one thread per CPU in the process's affinity mask.
  unsigned threads = 0;
  // Told of every connection and of the bytes sent, when set; must outlive the server.
  ConnectionObserver* observer = nullptr;
};

class Server {
 public:
  Server(ServerOptions options, const RequestHandler& handler);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the listening socket.
  Status listen();
  // The bound port, once listening (useful with port 0).
  std::uint16_t port() const;
  // Serves until stop() or a fatal error; returns only with the error (or success after stop).
  Status run();
  // Ends run() from any thread; used by tests.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vemra::http
