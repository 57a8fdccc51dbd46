#pragma once
// One accepted connection of the HTTP server, served on a task of its own. Internal to the
// server.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <functional>

#include "http/http_server.hpp"
#include "http/http_types.hpp"
#include "http/idle_connections.hpp"
#include "http/memory_budget.hpp"
#include "http/out_of_memory.hpp"

namespace vemra::http {

class HandlerPool;

// A connection lives on one io_context that a single thread runs, so its operations (reads,
// writes, its clock) never race.
using Executor = boost::asio::io_context::executor_type;
using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, Executor>;

// What the connections of one io_context share with the server; it must outlive them all.
struct SessionServices {
  const ServerOptions& options;
  const RequestHandler& handler;
  // Shared by every connection of the server.
  MemoryBudget& budget;
  // This io_context's idle kept-alive connections.
  IdleConnections& idle;
  // Where the handlers of requests whose body is read run; null: on the connection's thread.
  HandlerPool* bodyHandlers;
  // Set once the server stops: each connection closes after the reply it is working on.
  const std::atomic<bool>& draining;
  // Called on the connection's thread when a connection has ended: the place for whatever
  // follows the connections coming and going.
  std::function<void()> ended;
};

// Serves the requests of `socket` in order until either side ends the connection; returns at
// once.
void startSession(Socket socket, const SessionServices& services);

}  // namespace vemra::http
