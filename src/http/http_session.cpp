#include "http/http_session.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <chrono>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "base/log.hpp"
#include "http/handler_pool.hpp"
#include "http/http_reply.hpp"
#include "http/listen_address.hpp"
#include "http/out_of_memory.hpp"
#include "http/request_target.hpp"

namespace vemra::http {
namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;
using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, Executor>;

// How long a connection that the server closes keeps reading (and discarding) what the client
// still sends: closing with unread input resets the connection, and the client could lose the
// final reply.
constexpr std::chrono::milliseconds kLingerTime{500};
constexpr std::size_t kDrainChunk = 16 * 1024;
// What a kept-alive connection reads at once while it waits for the next request.
constexpr std::size_t kReadChunk = 4 * 1024;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// What becomes of a connection after one exchange.
enum class Outcome {
  next,   // read the next request
  close,  // the server ends the connection after its reply
  drop,   // the client went away, or a clock ran out: close at once
};

// How a call into the handler went.
enum class Call { done, threw, outOfMemory };

// The reply to a handler call that did not return.
Response failedCallReply(Call call) {
  return call == Call::outOfMemory ? serverBusyReply()
                                   : errorReply(bhttp::status::internal_server_error);
}

// The server's own reply to a failed header or body read; none when the connection simply ended
// (closed or reset by the client, or cut off by the header clock).
std::optional<Response> replyToReadError(error_code ec) {
  const auto& parseErrors = bhttp::make_error_code(bhttp::error::end_of_stream).category();
  if (ec.category() != parseErrors || ec == bhttp::error::end_of_stream ||
      ec == bhttp::error::partial_message) {
    return std::nullopt;
  }
  if (ec == bhttp::error::header_limit) {
    return errorReply(bhttp::status::request_header_fields_too_large);
  }
  if (ec == bhttp::error::body_limit) return bodyTooLargeReply();
  return errorReply(bhttp::status::bad_request);
}

bool expectsContinue(const Message& header) {
  return header.version() >= 11 &&
         boost::beast::iequals(header[bhttp::field::expect], "100-continue");
}

// Response bodies whose capacity serves the next responses of the same thread: a body is taken
// when a request arrives and given back once its response is written, so a thread keeps only as
// many as it has responses in flight. Thread-local is safe: a connection runs on one thread.
class SpareBodies {
 public:
  static std::string take() {
    auto& spare = pool();
    if (spare.empty()) return {};
    std::string body = std::move(spare.back());
    spare.pop_back();
    return body;
  }
  static void giveBack(std::string&& body) {
    auto& spare = pool();
    // A rare large body is not worth its memory between requests.
    if (body.capacity() > kLargest || spare.size() >= kKept) return;
    body.clear();
    spare.push_back(std::move(body));
  }

 private:
  static constexpr std::size_t kLargest = 128 * 1024;
  static constexpr std::size_t kKept = 8;
  static std::vector<std::string>& pool() {
    thread_local std::vector<std::string> spare;
    return spare;
  }
};

std::string peerText(const Socket& socket) {
  error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  return ec ? "unknown peer" : endpointText(peer);
}

class Connection : public std::enable_shared_from_this<Connection>, public IdleConnections::Member {
 public:
  Connection(Socket socket, const SessionServices& services)
      : IdleConnections::Member(&closeIdle),
        socket_(std::move(socket)),
        clock_(socket_.get_executor()),
        services_(services),
        options_(services.options),
        handler_(services.handler),
        // Bounded, so that chunk-size lines, extensions and trailers that never end are refused
        // as malformed instead of being buffered without limit; bodies pass through it in pieces.
        buffer_(std::max<std::size_t>(2 * options_.headerLimit, kDrainChunk)) {
    if (options_.observer != nullptr) options_.observer->opened();
  }
  ~Connection() {
    if (options_.observer != nullptr) options_.observer->closed();
    services_.ended();
  }

  asio::awaitable<void> serve();

 private:
  static void closeIdle(IdleConnections::Member& member) {
    error_code ignored;
    static_cast<Connection&>(member).socket_.close(ignored);
  }

  asio::awaitable<Outcome> exchange();
  // Reads the body of the request whose header was just read when the handler takes one, within
  // the body deadline and holding its part of the memory budget in share; waits tells whether the
  // handler may wait on this request, bodyRead whether the body was read. Nothing when the
  // exchange goes on; otherwise its outcome, the final reply sent.
  asio::awaitable<std::optional<Outcome>> readBody(bool serverOptions, bool& waits, bool& bodyRead,
                                                   BudgetShare& share);
  // The room a body of the request being read can take.
  std::size_t bodyRoom() const;
  asio::awaitable<Outcome> sendFinal(Response& reply);
  // Sends the server's own reply to a failed header or body read, if it has one.
  asio::awaitable<Outcome> endAfterReadError(error_code ec);
  asio::awaitable<bool> write(Response& response);
  asio::awaitable<void> lingeringClose();

  // Runs one call into the handler that may wait (serving a request whose body was read or that
  // the handler says may wait, or asking whether to read its body) on the pool of body handlers,
  // so that this thread answers its other connections meanwhile; the connection waits for the
  // call, which keeps pipelined replies in order. Any other call runs here.
  template <class Function>
  asio::awaitable<Call> callHandler(Function& call, bool mayWait);
  // Runs one call into the handler. An exception is logged and reported: a handler must not be
  // able to end the process.
  template <class Function>
  Call guarded(Function&& call);

  // The connection's clock: closes the socket once `limit` has passed, unless stopped first.
  // Stopping only clears the deadline; the pending wait finds nothing to do, so a busy
  // kept-alive connection arms its timer about once per limit rather than once per request.
  void startClock(Clock::duration limit);
  void stopClock() { deadline_ = Clock::time_point::max(); }
  void waitForDeadline();
  void onClock(error_code ec);

  Socket socket_;
  Timer clock_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool clockWaiting_ = false;
  // The limit the handler set for the body being read; none: the server's.
  std::optional<std::size_t> bodyLimit_;
  const SessionServices& services_;
  const ServerOptions& options_;
  const RequestHandler& handler_;
  boost::beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Request request_;
  // Whether the request being answered is a HEAD: its response goes out without a body.
  bool head_ = false;
  // The status line and header fields of the response being written; its capacity is kept.
  std::string headText_;
};

asio::awaitable<void> Connection::serve() {
  constexpr auto token = asio::use_awaitable;
  // The first request's header is timed from accept.
  startClock(options_.headerTimeout);
  for (;;) {
    const Outcome outcome = co_await exchange();
    if (outcome == Outcome::close) co_await lingeringClose();
    if (outcome != Outcome::next) break;
    // A later request's header is timed from its first byte: an idle kept-alive connection
    // waits for it up to the idle timeout, and is among the first closed when descriptors run
    // short. Bytes already buffered (pipelining) are that first byte.
    if (buffer_.size() == 0) {
      // A stopping server closes idle connections; this one would otherwise wait on.
      if (services_.draining.load()) break;
      error_code ec;
      startClock(options_.idleTimeout);
      services_.idle.enter(*this);
      const std::size_t n = co_await socket_.async_read_some(buffer_.prepare(kReadChunk),
                                                             asio::redirect_error(token, ec));
      IdleConnections::leave(*this);
      if (ec) break;
      buffer_.commit(n);
    }
    startClock(options_.headerTimeout);
  }
  stopClock();
  clock_.cancel();
  error_code ignored;
  socket_.close(ignored);
}

asio::awaitable<Outcome> Connection::exchange() {
  constexpr auto token = asio::use_awaitable;
  error_code ec;
  head_ = false;
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(
      std::min<std::size_t>(options_.headerLimit, std::numeric_limits<std::uint32_t>::max())));
  // The body's limit depends on the route, known once the header is read (readBody).
  parser_->body_limit(boost::none);
  co_await bhttp::async_read_header(socket_, buffer_, *parser_, asio::redirect_error(token, ec));
  stopClock();
  if (ec) co_return co_await endAfterReadError(ec);

  const Message& header = parser_->get();
  head_ = header.method() == bhttp::verb::head;
  // The handler's notes belong to one request; a request that ended early leaves some behind.
  request_.notes.reset();
  if (unsafeFraming(header) ||
      !parseRequestTarget(header.target(), request_.path, request_.query)) {
    Response reply = errorReply(bhttp::status::bad_request);
    co_return co_await sendFinal(reply);
  }
  // OPTIONS "*" asks about the server itself; other methods with "*" go to the handler.
  const bool serverOptions = request_.path == "*" && header.method() == bhttp::verb::options;

  // Whether the body was read: one left unread cannot be told apart from the next request.
  bool bodyRead = true;
  bool waits = false;
  const bool hasBody = !parser_->is_done();
  BudgetShare bodyShare(services_.budget);
  if (hasBody) {
    if (auto ended = co_await readBody(serverOptions, waits, bodyRead, bodyShare)) co_return *ended;
  }

  request_.message = parser_->release();
  if (!hasBody && !serverOptions) {
    if (const Call asked = guarded([&] { waits = handler_.mayWait(request_); });
        asked != Call::done) {
      Response reply = failedCallReply(asked);
      co_return co_await sendFinal(reply);
    }
  }
  const unsigned version = request_.message.version();
  const bool keepAlive = bodyRead && request_.message.keep_alive() && !services_.draining.load();
  Response response;
  response.body() = SpareBodies::take();
  const auto serve = [&] { handler_.serve(request_, response); };
  if (serverOptions) {
    response.result(bhttp::status::ok);
  } else if (const Call served = co_await callHandler(serve, waits || (hasBody && bodyRead));
             served != Call::done) {
    Response reply = failedCallReply(served);
    co_return co_await sendFinal(reply);
  }
  // Done with the request: an idle kept-alive connection should not hold on to its body.
  request_.message = {};
  bodyShare.release();
  finishResponse(response, version, keepAlive);
  // The reply is held until the client has taken it; with the budget spent it is not sent.
  BudgetShare replyShare(services_.budget);
  if (!replyShare.hold(head_ ? 0 : response.body().size())) {
    SpareBodies::giveBack(std::move(response.body()));
    Response busy = serverBusyReply();
    co_return co_await sendFinal(busy);
  }
  const bool written = co_await write(response);
  SpareBodies::giveBack(std::move(response.body()));
  if (!written) co_return Outcome::drop;
  co_return keepAlive ? Outcome::next : Outcome::close;
}

asio::awaitable<std::optional<Outcome>> Connection::readBody(bool serverOptions, bool& waits,
                                                             bool& bodyRead, BudgetShare& share) {
  constexpr auto token = asio::use_awaitable;
  // The handler sees the header alone; copying it is fine on this path of requests with bodies.
  request_.message = parser_->get();
  if (const Call limited = guarded(
          [&] { bodyLimit_ = serverOptions ? std::nullopt : handler_.bodyLimit(request_); });
      limited != Call::done) {
    Response reply = failedCallReply(limited);
    co_return co_await sendFinal(reply);
  }
  const std::size_t limit = bodyLimit_.value_or(options_.bodyLimit);
  if (parser_->content_length().value_or(0) > limit) {
    Response reply = bodyTooLargeReply();
    co_return co_await sendFinal(reply);
  }
  parser_->body_limit(limit);
  const auto ask = [&] { bodyRead = !serverOptions && handler_.readsBody(request_); };
  Call asked = guarded([&] { waits = !serverOptions && handler_.mayWait(request_); });
  if (asked == Call::done) asked = co_await callHandler(ask, waits);
  if (asked != Call::done) {
    Response reply = failedCallReply(asked);
    co_return co_await sendFinal(reply);
  }
  if (!bodyRead) co_return std::nullopt;
  if (!share.hold(bodyRoom())) {
    Response reply = serverBusyReply();
    co_return co_await sendFinal(reply);
  }
  error_code ec;
  if (expectsContinue(parser_->get())) {
    startClock(options_.writeTimeout);
    co_await asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                               asio::redirect_error(token, ec));
    stopClock();
    if (ec) co_return Outcome::drop;
  }
  startClock(options_.bodyTimeout);
  co_await bhttp::async_read(socket_, buffer_, *parser_, asio::redirect_error(token, ec));
  stopClock();
  if (ec) co_return co_await endAfterReadError(ec);
  co_return std::nullopt;
}

std::size_t Connection::bodyRoom() const {
  // A chunked body's size is known only at its end: it may take up to the limit.
  const auto declared = parser_->content_length();
  const std::size_t limit = bodyLimit_.value_or(options_.bodyLimit);
  return declared ? std::min<std::size_t>(*declared, limit) : limit;
}

asio::awaitable<Outcome> Connection::endAfterReadError(error_code ec) {
  auto reply = replyToReadError(ec);
  if (!reply) co_return Outcome::drop;
  co_return co_await sendFinal(*reply);
}

asio::awaitable<Outcome> Connection::sendFinal(Response& reply) {
  co_return co_await write(reply) ? Outcome::close : Outcome::drop;
}

asio::awaitable<bool> Connection::write(Response& response) {
  constexpr auto token = asio::use_awaitable;
  error_code ec;
  headText_.clear();
  appendHead(response, headText_);
  const std::string& body = response.body();
  std::size_t sent = 0;
  startClock(options_.writeTimeout);
  if (head_ || body.empty()) {
    sent = co_await asio::async_write(socket_, asio::buffer(headText_),
                                      asio::redirect_error(token, ec));
  } else {
    // One gather write: the body is sent from where the handler wrote it.
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(headText_), asio::buffer(body)};
    sent = co_await asio::async_write(socket_, buffers, asio::redirect_error(token, ec));
  }
  stopClock();
  if (options_.observer != nullptr) options_.observer->sent(sent);
  co_return !ec;
}

asio::awaitable<void> Connection::lingeringClose() {
  error_code ec;
  socket_.shutdown(Socket::shutdown_send, ec);
  if (ec) co_return;
  startClock(kLingerTime);
  buffer_.consume(buffer_.size());
  while (!ec) {
    co_await socket_.async_read_some(buffer_.prepare(kDrainChunk),
                                     asio::redirect_error(asio::use_awaitable, ec));
  }
}

template <class Function>
asio::awaitable<Call> Connection::callHandler(Function& call, bool mayWait) {
  if (!mayWait || services_.bodyHandlers == nullptr) co_return guarded(call);
  // Reported here, where the peer is known: the pool thread touches only the request and reply.
  const std::exception_ptr failure = co_await services_.bodyHandlers->run(call);
  co_return guarded([&] {
    if (failure) std::rethrow_exception(failure);
  });
}

template <class Function>
Call Connection::guarded(Function&& call) {
  try {
    call();
    return Call::done;
  } catch (const std::bad_alloc&) {
    reportOutOfMemory("http: out of memory serving a request; answered 503");
    return Call::outOfMemory;
  } catch (const std::exception& e) {
    logLine("http: exception serving " + peerText(socket_) + ": " + e.what());
  } catch (...) {
    logLine("http: exception serving " + peerText(socket_) + ": unknown exception");
  }
  return Call::threw;
}

void Connection::startClock(Clock::duration limit) {
  deadline_ = Clock::now() + limit;
  // A pending wait that ends before the new deadline re-arms itself when it fires.
  if (!clockWaiting_ || clock_.expiry() > deadline_) waitForDeadline();
}

void Connection::waitForDeadline() {
  clock_.expires_at(deadline_);
  clockWaiting_ = true;
  clock_.async_wait([self = shared_from_this()](error_code ec) { self->onClock(ec); });
}

void Connection::onClock(error_code ec) {
  // Cancelled: a newer wait replaced this one, or the connection has ended.
  if (ec) return;
  clockWaiting_ = false;
  if (deadline_ == Clock::time_point::max()) return;
  if (Clock::now() < deadline_) {
    waitForDeadline();
    return;
  }
  error_code ignored;
  socket_.close(ignored);
}

asio::awaitable<void> run(std::shared_ptr<Connection> connection) { co_await connection->serve(); }

}  // namespace

void startSession(Socket socket, const SessionServices& services) {
  const Executor executor = socket.get_executor();
  asio::co_spawn(executor, run(std::make_shared<Connection>(std::move(socket), services)),
                 [](std::exception_ptr failure) {
                   if (!failure) return;
                   try {
                     std::rethrow_exception(failure);
                   } catch (const std::bad_alloc&) {
                     reportOutOfMemory("http: out of memory on a connection; closed it");
                   } catch (const std::exception& e) {
                     logLine(std::string("http: connection failed: ") + e.what());
                   } catch (...) {
                     logLine("http: connection failed");
                   }
                 });
}

}  // namespace vemra::http
