#include "pg/postgres_pool.hpp"

#include <algorithm>

namespace vemra::pg {
namespace {

constexpr std::chrono::milliseconds kFirstPause{50};
constexpr std::chrono::milliseconds kLastPause{2000};

}  // namespace

Result<ConnectionPool::Lease> ConnectionPool::acquire() {
  std::unique_lock lock(mu_);
  const auto lendable = [&] { return !idle_.empty() || open_ < most_; };
  if (!answerWithin_) {
    returned_.wait(lock, lendable);
  } else if (!returned_.wait_for(lock, *answerWithin_, lendable)) {
    return fail(ErrorKind::Unavailable, "postgres: every connection stayed busy for " +
                                            std::to_string(answerWithin_->count()) + " ms");
  }
  // An idle connection that the server closed meanwhile (a restart) is dropped, not lent: the
  // request it would fail gets a fresh one.
  while (!idle_.empty()) {
    Connection conn = std::move(idle_.back());
    idle_.pop_back();
    if (conn.stillOpen()) return Lease(*this, std::move(conn));
    --open_;
  }
  // After a failure one connect at a time finds out whether the database is back.
  if (Clock::now() < nextConnect_ || (pause_.count() > 0 && connecting_ > 0)) {
    return fail(ErrorKind::Unavailable, "postgres: the database was unreachable just now");
  }
  ++open_;
  ++connecting_;
  // Connecting takes a round trip or more: not under the lock.
  lock.unlock();
  auto conn = Connection::open(target_, answerWithin_);
  lock.lock();
  --connecting_;
  if (!conn) {
    --open_;
    pauseConnects();
    returned_.notify_one();
    return std::unexpected(conn.error());
  }
  pause_ = std::chrono::milliseconds{0};
  return Lease(*this, std::move(*conn));
}

void ConnectionPool::giveBack(Connection conn) {
  const std::lock_guard lock(mu_);
  if (conn.timedOut()) {
    // The server that let this query go unanswered serves the idle connections too: every
    // caller waiting for one may now fail at once.
    open_ -= 1 + idle_.size();
    idle_.clear();
    pauseConnects();
    returned_.notify_all();
    return;
  }
  if (conn.healthy()) {
    idle_.push_back(std::move(conn));
  } else {
    --open_;
  }
  returned_.notify_one();
}

void ConnectionPool::pauseConnects() {
  pause_ = std::clamp(pause_ * 2, kFirstPause, kLastPause);
  nextConnect_ = Clock::now() + pause_;
}

}  // namespace vemra::pg
