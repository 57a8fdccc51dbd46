#pragma once
// One accepted connection of the HTTP server, served on a task of its own. Internal to the
// server.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "platform/http_server.hpp"
#include "platform/http_types.hpp"

namespace vemra::http {

// A connection lives on one io_context that a single thread runs, so its operations (reads,
// writes, its header clock) never race.
using Executor = boost::asio::io_context::executor_type;
using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, Executor>;

// Serves the requests of `socket` in order until either side ends the connection; returns at
// once. options and handler must outlive the io_context that runs the socket.
void startSession(Socket socket, const ServerOptions& options, const RequestHandler& handler);

}  // namespace vemra::http
