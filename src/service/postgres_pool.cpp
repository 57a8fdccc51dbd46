#include "service/postgres_pool.hpp"

#include <algorithm>

namespace vemra::pg {
namespace {

constexpr std::chrono::milliseconds kFirstPause{50};
constexpr std::chrono::milliseconds kLastPause{2000};

}  // namespace

Result<ConnectionPool::Lease> ConnectionPool::acquire() {
  std::unique_lock lock(mu_);
  returned_.wait(lock, [&] { return !idle_.empty() || open_ < most_; });
  // An idle connection that the server closed meanwhile (a restart) is dropped, not lent: the
  // request it would fail gets a fresh one.
  while (!idle_.empty()) {
    Connection conn = std::move(idle_.back());
    idle_.pop_back();
    if (conn.stillOpen()) return Lease(*this, std::move(conn));
    --open_;
  }
  if (Clock::now() < nextConnect_) return fail("postgres: the database was unreachable just now");
  ++open_;
  // Connecting takes a round trip or more: not under the lock.
  lock.unlock();
  auto conn = Connection::open(target_);
  lock.lock();
  if (!conn) {
    --open_;
    pause_ = std::clamp(pause_ * 2, kFirstPause, kLastPause);
    nextConnect_ = Clock::now() + pause_;
    returned_.notify_one();
    return std::unexpected(conn.error());
  }
  pause_ = std::chrono::milliseconds{0};
  return Lease(*this, std::move(*conn));
}

void ConnectionPool::giveBack(Connection conn) {
  const std::lock_guard lock(mu_);
  if (conn.healthy()) {
    idle_.push_back(std::move(conn));
  } else {
    --open_;
  }
  returned_.notify_one();
}

}  // namespace vemra::pg
