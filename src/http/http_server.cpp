#include "http/http_server.hpp"

#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/log.hpp"
#include "http/handler_pool.hpp"
#include "http/http_session.hpp"
#include "http/listen_address.hpp"

namespace vemra::http {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;
using tcp = asio::ip::tcp;

constexpr std::chrono::milliseconds kFirstAcceptPause{5};
constexpr std::chrono::milliseconds kLongestAcceptPause{1000};
// How long the process waits, after its last connection ended, before it returns freed memory to
// the system: a burst of short connections trims once, not once per connection.
constexpr std::chrono::milliseconds kTrimDelay{1000};

// TCP keepalive: a peer that vanished without a word is found within about two minutes, not the
// system's default of more than two hours.
using KeepIdle = asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPIDLE>;
using KeepInterval = asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPINTVL>;
using KeepCount = asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPCNT>;
constexpr int kKeepIdleSeconds = 60;
constexpr int kKeepIntervalSeconds = 10;
constexpr int kKeepProbes = 6;

// The CPUs this process may run on; the affinity mask can be narrower than the machine.
unsigned allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// Many kept-alive clients need many descriptors; the soft limit is often far below the hard one.
void raiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

void setSocketOptions(Socket& socket) {
  error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  socket.set_option(asio::socket_base::keep_alive(true), ignored);
  socket.set_option(KeepIdle(kKeepIdleSeconds), ignored);
  socket.set_option(KeepInterval(kKeepIntervalSeconds), ignored);
  socket.set_option(KeepCount(kKeepProbes), ignored);
}

bool outOfDescriptors(const error_code& ec) {
  return ec == asio::error::no_descriptors || ec.value() == ENFILE;
}

// At most one malloc arena per connection thread. By default glibc gives up to eight per CPU,
// and the body handlers' threads each take one of their own: after a burst of edits every such
// arena keeps its free memory, which malloc_trim does not give back, and an idle server stayed at
// three times its size. Connection threads still rarely share an arena.
void limitArenas(unsigned connectionThreads) {
  mallopt(M_ARENA_MAX, static_cast<int>(std::max(connectionThreads, 1u)));
}

}  // namespace

// One io_context per thread, each run by its thread alone: a connection lives on one of them
// from accept to close, so its reads, writes and clock never race, and threads never contend for
// one event queue. Connections are handed out in turn as they are accepted.
struct Server::Impl {
  Impl(ServerOptions opts, const RequestHandler& h)
      : options(std::move(opts)),
        handler(h),
        threads(options.threads != 0 ? options.threads : allowedCpus()),
        idle(threads),
        budget(options.memoryBudget),
        contexts(makeContexts(threads)),
        acceptor(*contexts.front()),
        trimTimer(*contexts.front()),
        graceTimer(*contexts.front()),
        bodyHandlers(
            options.bodyHandlerThreads != 0
                ? (limitArenas(threads), std::make_unique<HandlerPool>(options.bodyHandlerThreads))
                : nullptr) {
    for (std::size_t i = 0; i < contexts.size(); ++i) {
      // A context whose thread has no connection yet must keep waiting for one.
      busy.push_back(asio::make_work_guard(*contexts[i]));
      services.push_back(std::make_unique<SessionServices>(
          SessionServices{options, handler, budget, idle[i], bodyHandlers.get(), draining,
                          [this] { connectionEnded(); }}));
    }
  }

  // Connections still queued end with their contexts: they must not schedule anything then.
  ~Impl() { closing.store(true, std::memory_order_release); }

  static std::vector<std::unique_ptr<asio::io_context>> makeContexts(unsigned count) {
    std::vector<std::unique_ptr<asio::io_context>> made;
    // Each context is run by one thread only, which lets it skip some locking.
    for (unsigned i = 0; i < count; ++i) made.push_back(std::make_unique<asio::io_context>(1));
    return made;
  }

  Status bind();
  Status adopt();
  asio::awaitable<void> acceptLoop();
  // The context of the next accepted connection, by its index.
  std::size_t nextContext() {
    const std::size_t next = turn;
    turn = (turn + 1) % contexts.size();
    return next;
  }
  void start(Socket socket, std::size_t context);
  // Each thread closes its longest-idle kept-alive connection, freeing descriptors for new
  // clients.
  void shedIdleConnections() {
    for (std::size_t i = 0; i < contexts.size(); ++i) {
      asio::post(*contexts[i], [&waiting = idle[i]] { waiting.closeLongestWaiting(1); });
    }
  }
  // Any thread, when a connection has ended. Sequentially consistent with drain(), so that
  // the last connection and the start of a drain cannot miss each other.
  void connectionEnded() {
    if (live.fetch_sub(1) != 1 || closing.load(std::memory_order_acquire)) return;
    if (draining.load()) {
      stopAll();
    } else {
      asio::post(*contexts.front(), [this] { scheduleTrim(); });
    }
  }
  void drain(std::chrono::milliseconds grace);
  void scheduleTrim();
  void stopAll() {
    for (auto& context : contexts) context->stop();
  }

  // What connections use comes first, so that it outlives the contexts that hold them.
  const ServerOptions options;
  const RequestHandler& handler;
  const unsigned threads;
  std::vector<IdleConnections> idle;  // one per context, used by its thread only
  MemoryBudget budget;
  std::vector<std::unique_ptr<SessionServices>> services;  // one per context
  std::atomic<std::size_t> live{0};                        // connections accepted and not yet ended
  std::atomic<bool> closing{false};
  std::atomic<bool> draining{false};
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> busy;
  std::size_t turn = 0;  // only the accept loop uses it
  tcp::acceptor acceptor;
  asio::steady_timer trimTimer;   // only the first context's thread uses it
  asio::steady_timer graceTimer;  // only the first context's thread uses it
  bool trimPending = false;
  // Last, so that it is stopped first: its calls resume on the contexts and hold connections.
  std::unique_ptr<HandlerPool> bodyHandlers;  // null: none configured
};

void Server::Impl::start(Socket socket, std::size_t context) {
  setSocketOptions(socket);
  live.fetch_add(1, std::memory_order_acq_rel);
  try {
    startSession(std::move(socket), *services[context]);
  } catch (const std::bad_alloc&) {
    reportOutOfMemory("http: out of memory accepting a connection; closed it");
    connectionEnded();
  }
}

// After a burst the freed memory would stay with the process; an idle server gives it back.
void Server::Impl::scheduleTrim() {
  if (trimPending) return;
  trimPending = true;
  trimTimer.expires_after(kTrimDelay);
  trimTimer.async_wait([this](error_code ec) {
    trimPending = false;
    if (!ec && live.load(std::memory_order_acquire) == 0) malloc_trim(0);
  });
}

// On the first context's thread, which owns the acceptor; each context closes its own idle
// connections, since only its thread may touch them.
void Server::Impl::drain(std::chrono::milliseconds grace) {
  if (draining.exchange(true)) return;
  error_code ignored;
  acceptor.close(ignored);
  for (std::size_t i = 0; i < contexts.size(); ++i) {
    asio::post(*contexts[i], [&waiting = idle[i]] {
      waiting.closeLongestWaiting(std::numeric_limits<std::size_t>::max());
    });
  }
  graceTimer.expires_after(grace);
  graceTimer.async_wait([this](error_code ec) {
    if (!ec) stopAll();
  });
  // Posted, so that a connection whose accept has completed but not yet been handled is served
  // first.
  asio::post(*contexts.front(), [this] {
    if (live.load() == 0) stopAll();
  });
}

Status Server::Impl::bind() {
  if (options.listeningSocket >= 0) return adopt();
  auto endpoint = resolveListenAddress(options.address, *contexts.front());
  if (!endpoint) return std::unexpected(endpoint.error());
  error_code ec;
  if (acceptor.open(endpoint->protocol(), ec); !ec) {
    // An empty host means every address: IPv6 and, through mapped addresses, IPv4.
    if (endpoint->address().is_v6() && endpoint->address().is_unspecified()) {
      acceptor.set_option(asio::ip::v6_only(false), ec);
    }
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (acceptor.bind(*endpoint, ec); !ec)
      acceptor.listen(tcp::acceptor::max_listen_connections, ec);
  }
  if (ec) {
    error_code ignored;
    acceptor.close(ignored);
    return std::unexpected(systemError("listen tcp", options.address, ec.value()));
  }
  return {};
}

// A passed socket must be a listening TCP socket: anything else would fail every accept.
Status Server::Impl::adopt() {
  const int fd = options.listeningSocket;
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  int listening = 0;
  socklen_t flagLength = sizeof listening;
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) != 0 ||
      getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || listening == 0 ||
      type != SOCK_STREAM || (local.ss_family != AF_INET && local.ss_family != AF_INET6)) {
    return fail("http server: descriptor " + std::to_string(fd) + " is not a listening TCP socket");
  }
  error_code ec;
  acceptor.assign(local.ss_family == AF_INET ? tcp::v4() : tcp::v6(), fd, ec);
  if (ec) return std::unexpected(systemError("listen tcp", options.address, ec.value()));
  return {};
}

asio::awaitable<void> Server::Impl::acceptLoop() {
  asio::steady_timer pause(acceptor.get_executor());
  std::chrono::milliseconds delay{0};
  for (;;) {
    error_code ec;
    const std::size_t context = nextContext();
    Socket socket = co_await acceptor.async_accept(*contexts[context],
                                                   asio::redirect_error(asio::use_awaitable, ec));
    // A connection accepted just as the server stops is served (its one request answered with
    // "Connection: close"): dropping it would reset a request that is already sent.
    if (!ec) {
      delay = std::chrono::milliseconds{0};
      start(std::move(socket), context);
    }
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    if (ec) {
      if (outOfDescriptors(ec)) shedIdleConnections();
      // Out of descriptors or buffers: wait for connections to end instead of spinning.
      delay = delay.count() == 0 ? kFirstAcceptPause : std::min(delay * 2, kLongestAcceptPause);
      error_code ignored;
      const std::string local = endpointText(acceptor.local_endpoint(ignored));
      logLine("http: accept error: " + systemError("accept tcp", local, ec.value()).message +
              "; retrying in " + std::to_string(delay.count()) + "ms");
      pause.expires_after(delay);
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
  }
}

Server::Server(ServerOptions options, const RequestHandler& handler)
    : impl_(std::make_unique<Impl>(std::move(options), handler)) {}

Server::~Server() = default;

Status Server::listen() {
  raiseOpenFileLimit();
  if (auto bound = impl_->bind(); !bound) return bound;
  asio::co_spawn(*impl_->contexts.front(), impl_->acceptLoop(), [](std::exception_ptr failure) {
    if (failure) logLine("http: accept loop ended by an exception");
  });
  return {};
}

std::uint16_t Server::port() const {
  error_code ec;
  const auto endpoint = impl_->acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

Status Server::run() {
  if (!impl_->acceptor.is_open()) return fail("http server: run before listen");
  std::mutex failureLock;
  std::string failure;
  auto work = [&](asio::io_context& context) {
    for (;;) {
      try {
        context.run();
        return;
      } catch (const std::bad_alloc&) {
        // An allocation failed inside a connection's I/O (the parser growing a body, say): that
        // connection's task is gone with the exception; everyone else is still served.
        reportOutOfMemory("http: out of memory in a connection's I/O; closed it");
      } catch (const std::exception& e) {
        const std::lock_guard lock(failureLock);
        if (failure.empty()) failure = e.what();
        impl_->stopAll();
        return;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(impl_->contexts.size() - 1);
  for (std::size_t i = 1; i < impl_->contexts.size(); ++i) {
    pool.emplace_back(work, std::ref(*impl_->contexts[i]));
  }
  work(*impl_->contexts.front());
  for (auto& thread : pool) thread.join();
  if (!failure.empty()) return fail("http server: " + failure);
  return {};
}

void Server::stop() { impl_->stopAll(); }

void Server::drain(std::chrono::milliseconds grace) {
  asio::post(*impl_->contexts.front(), [impl = impl_.get(), grace] { impl->drain(grace); });
}

}  // namespace vemra::http
