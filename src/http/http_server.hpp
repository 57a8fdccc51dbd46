#pragma once
// The HTTP/1.1 server: plain TCP, one thread per CPU the process may run on, each connection on
// a task of its own; keep-alive and pipelined requests answered in order; HTTP/1.0 answered.
//
// Its own answers, before any handler runs: OPTIONS * (200, Content-Length 0); a malformed
// request or target (400, then close); a header over the header limit (431, then close); a body
// over the body limit (413 with {"error":"request body too large"}, then close); framing that
// could smuggle a request (Transfer-Encoding with Content-Length, a Transfer-Encoding other than
// exactly "chunked", chunked on HTTP/1.0: 400, then close); a handler that throws (500, then
// close, and one log line); memory spent (503 with {"error":"server busy"} and Retry-After: 1,
// then close). Its error replies are plain text ("400 Bad Request").
//
// A body is read only when the handler's readsBody says so, asked with the header alone for every
// request that has one; otherwise the handler is served with an empty body and the connection
// closes after the reply (the interim 100 of Expect: 100-continue goes out only for a body that
// is read). A request whose body is read, or that the handler says may wait (mayWait), is served
// on threads apart from the connection threads (bodyHandlerThreads), so that a handler that waits
// (an edit for its file write, a session looked up in the database) holds up none of the other
// connections; the question whether to read the body of a request that may wait is asked there
// too. Every other request is served on its connection's thread.
// Request bodies being read and replies not yet handed to the kernel share one memory budget; a
// connection reads its next request only once its reply is written, so that it never holds more
// than one reply. A body that does not fit the budget is not read (503).
//
// Every wait has a deadline, after which the connection closes without a reply: the header
// (counted from accept for the first request and from the first byte of each later one), the
// whole body, the whole reply, and an idle kept-alive connection's wait for its next request. A
// connection the server closes itself reads and discards the client's remaining input for at most
// half a second, so that the final reply is not lost to a reset. Accepted sockets use TCP
// keepalive.
//
// Accept failures (out of descriptors) are logged, each thread closes its longest-idle
// kept-alive connection, and accepting is retried after a pause doubling from 5 ms to 1 s. A
// failed allocation ends the request or connection it happened in (logged at most once a second),
// never the process. When the last connection of a burst has ended, freed memory is returned to
// the system.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/error.hpp"
#include "http/http_observer.hpp"
#include "http/http_types.hpp"

namespace vemra::http {

// The server's limits, each with the reason for its default.
struct ServerOptions {
  // host:port; an empty host means every local address.
  std::string address;
  // A listening TCP socket to serve instead of binding `address` (one a service manager holds
  // across restarts); the server takes it over. -1: none.
  int listeningSocket = -1;
  // A client that trickles its header must not hold a connection for long.
  std::chrono::milliseconds headerTimeout{10'000};
  // Far above any real client's header, well below what could strain memory.
  std::size_t headerLimit = 64 * 1024;
  // Room for the largest article an editor saves, far below what could strain memory.
  std::size_t bodyLimit = 8 * 1024 * 1024;
  // A body that is read must arrive whole within this: a trickled body would hold its memory and
  // descriptor for ever.
  std::chrono::milliseconds bodyTimeout{30'000};
  // A reply must be taken by the client within this: one that never reads would hold the reply's
  // memory and its descriptor for ever.
  std::chrono::milliseconds writeTimeout{30'000};
  // How long a kept-alive connection may wait for its next request: long enough for a reader
  // between pages, short enough that idle clients cannot keep every descriptor.
  std::chrono::milliseconds idleTimeout{120'000};
  // Request bodies plus unsent replies over all connections: hundreds of concurrent editors fit,
  // and a flood of bodies or unread replies cannot take the machine's memory.
  std::size_t memoryBudget = 256 * 1024 * 1024;
  // 0: one thread per CPU in the process's affinity mask.
  unsigned threads = 0;
  // Threads for the handlers of requests whose body is read (edits, sign-ins) or that may wait,
  // apart from the connection threads, so that an edit waiting for its file write holds up no
  // reader. A waiting
  // edit holds its thread, and edits waiting together share one write: 16 lets that many share
  // one, and bounds the threads a flood of edits can take. 0: on the connection threads.
  unsigned bodyHandlerThreads = 16;
  // Told of every connection and of the bytes sent, when set; must outlive the server.
  ConnectionObserver* observer = nullptr;
};

class Server {
 public:
  Server(ServerOptions options, const RequestHandler& handler);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the listening socket, or takes over the one given.
  Status listen();
  // The bound port, once listening (useful with port 0).
  std::uint16_t port() const;
  // Serves until stop() or a fatal error; returns only with the error (or success after stop).
  Status run();
  // Ends run() from any thread at once, dropping connections; used by tests.
  void stop();
  // Ends run() from any thread once the requests in flight are answered: stops accepting (the
  // listening socket closes, so a successor can take the address), closes idle kept-alive
  // connections, answers every request already being read or served with "Connection: close",
  // and stops when the last connection has ended or `grace` has passed, whichever is first.
  void drain(std::chrono::milliseconds grace);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vemra::http
