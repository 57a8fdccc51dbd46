#pragma once
// The database connections that the store's requests share: one per request in flight, at most
// `most` of them, each used by one thread at a time. A connection that broke, or that the server
// closed while it was idle, is dropped rather than handed out again. After a failed connect no
// new one is tried until a pause has passed that doubles from 50 ms to 2 s, so that requests
// during an outage fail at once instead of each waiting for a connect; after it, one connect at
// a time tries whether the database is back, and the others fail at once meanwhile.
//
// A pool with a limit on answers (`answerWithin`) never holds its caller beyond it at any one
// wait: for a connection to be given back, for a connect, for each query. A query left
// unanswered is taken for a stalled server: its idle connections are dropped too and the pause
// begins, so that the requests that follow fail at once rather than each waiting out the limit.
// Thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "pg/postgres_connection.hpp"

namespace vemra::pg {

class ConnectionPool {
 public:
  // A connection lent for one piece of work, given back when the lease ends.
  class Lease {
   public:
    Lease(ConnectionPool& pool, Connection conn) : pool_(&pool), conn_(std::move(conn)) {}
    Lease(Lease&& other) noexcept : pool_(other.pool_), conn_(std::move(other.conn_)) {
      other.pool_ = nullptr;
    }
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (pool_ != nullptr && conn_) pool_->giveBack(std::move(*conn_));
    }
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return &*conn_; }

   private:
    ConnectionPool* pool_;
    std::optional<Connection> conn_;
  };

  // target: the libpq connection string, used only to connect.
  ConnectionPool(std::string target, std::size_t most,
                 std::optional<std::chrono::milliseconds> answerWithin = {})
      : target_(std::move(target)), most_(most), answerWithin_(answerWithin) {}

  // An idle connection, or a new one while fewer than `most` are open; waits while all are lent
  // (within the limit on answers, when there is one). Fails with the connect error, at once
  // during the pause after a failed connect or an unanswered query, or when the wait ran out.
  Result<Lease> acquire();

 private:
  using Clock = std::chrono::steady_clock;
  void giveBack(Connection conn);
  // Starts the next, longer pause before a connect is tried again. Called with mu_ held.
  void pauseConnects();

  const std::string target_;
  const std::size_t most_;
  const std::optional<std::chrono::milliseconds> answerWithin_;
  std::mutex mu_;
  std::condition_variable returned_;
  std::vector<Connection> idle_;
  std::size_t open_ = 0;        // lent and idle
  std::size_t connecting_ = 0;  // of them, being connected
  std::chrono::milliseconds pause_{0};
  Clock::time_point nextConnect_{};
};

}  // namespace vemra::pg
