#pragma once
// The database connections that the store's requests share: one per request in flight, at most
// `most` of them, each used by one thread at a time. A connection that broke, or that the server
// closed while it was idle, is dropped rather than handed out again. After a failed connect no new one is tried until a pause has passed that
// doubles from 50 ms to 2 s, so that requests during an outage fail at once instead of each
// waiting for a connect. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "service/postgres_connection.hpp"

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
  ConnectionPool(std::string target, std::size_t most) : target_(std::move(target)), most_(most) {}

  // An idle connection, or a new one while fewer than `most` are open; waits while all are lent.
  // Fails with the connect error, or at once during the pause after a failed connect.
  Result<Lease> acquire();

 private:
  using Clock = std::chrono::steady_clock;
  void giveBack(Connection conn);

  const std::string target_;
  const std::size_t most_;
  std::mutex mu_;
  std::condition_variable returned_;
  std::vector<Connection> idle_;
  std::size_t open_ = 0;  // lent and idle
  std::chrono::milliseconds pause_{0};
  Clock::time_point nextConnect_{};
};

}  // namespace vemra::pg
