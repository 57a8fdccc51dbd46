#pragma once
// How an instance's in-memory state follows the database's revision sequence.
//
// RevisionGate is the instance's place in the sequence: every revision reaches the store through
// it exactly once and in order, whoever brings it (the follower thread, or an update that read
// the revisions committed before its own). Thread-safe.
//
// RevisionFollower runs on a thread of its own with a connection of its own: it listens for the
// writers' notifications, reads what follows the gate's place when woken, and at the latest every
// `catchUpEvery` even when no notification came, so a lost notification delays a revision by that
// much at most. When the connection fails it logs once, retries with a doubling pause, logs once
// when it is back, and continues from the gate's place, so a reconnect skips nothing.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "pg/postgres_revisions.hpp"

namespace vemra::pg {

class RevisionGate {
 public:
  // Receives the revisions after the gate's place, oldest first, with the gate's lock held:
  // applies them to the store and returns quickly.
  using Apply = std::function<void(std::span<const StoredRevision>)>;

  // `sequence`: the newest revision the store's state already includes.
  RevisionGate(std::uint64_t sequence, Apply apply);

  // A batch read from the database: every revision after some place at or before position(), up
  // to its last. Those after position() are applied; the rest were applied before.
  void deliver(std::span<const StoredRevision> batch);
  std::uint64_t position() const;
  // Waits until position() reaches `sequence`; false after the timeout.
  bool waitFor(std::uint64_t sequence, std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable reached_;
  std::uint64_t sequence_;
  Apply apply_;
};

struct FollowerOptions {
  std::chrono::milliseconds catchUpEvery{500};
  std::chrono::milliseconds firstRetry{50};
  // At most a second, so that an instance follows again within about a second of the database
  // coming back.
  std::chrono::milliseconds lastRetry{1000};
  std::size_t batchSize = 1000;
  // Where the outage and recovery lines go.
  std::function<void(std::string_view)> log;
  // Told whether the database answers: true on each connection that caught up, false when one
  // is lost; may be empty.
  std::function<void(bool)> reachable;
};

// The pause before the next attempt to reconnect, after one of `pause`: twice as long, but never
// longer than options.lastRetry.
std::chrono::milliseconds nextRetry(std::chrono::milliseconds pause,
                                    const FollowerOptions& options);

class RevisionFollower {
 public:
  // target: the libpq connection string, used only to connect.
  RevisionFollower(std::string target, RevisionGate& gate, FollowerOptions options);
  // Stops the thread.
  ~RevisionFollower();
  RevisionFollower(const RevisionFollower&) = delete;
  RevisionFollower& operator=(const RevisionFollower&) = delete;

  // Asks for a catch-up now, without waiting for it.
  void nudge();

 private:
  void run();
  // Waits up to `pause` for the server's socket (-1: none), a nudge or the stop; false on stop.
  bool waitForWork(int socket, std::chrono::milliseconds pause);
  Status catchUp(Connection& conn);
  Result<Connection> connect();

  std::string target_;
  RevisionGate& gate_;
  FollowerOptions options_;
  int wake_ = -1;  // eventfd: nudges and the stop
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace vemra::pg
