/*
 * Keeps the store in step with the revisions table from a background thread. run connects, catches
 * up and then waits on the server's socket and an eventfd; after a wake-up catchUp reads from the
 * gate's position and hands the batches to deliver, which applies the new revisions and moves the
 * position. That position lives in the gate, not in the connection, so a new connection resumes
 * from it. The gate must outlive the follower, which keeps a reference to it.
 */
#include "pg/postgres_follower.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "base/log.hpp"

namespace vemra::pg {

RevisionGate::RevisionGate(std::uint64_t sequence, Apply apply)
    : sequence_(sequence), apply_(std::move(apply)) {}

// The batch must be in ascending order. At position 7, a batch of 6, 7, 8 and 9 applies 8 and 9
// and moves to 9; a batch that ends at 7 does nothing.
void RevisionGate::deliver(std::span<const StoredRevision> batch) {
  std::lock_guard lock(mu_);
  const auto fresh = std::find_if(batch.begin(), batch.end(),
                                  [&](const StoredRevision& r) { return r.sequence > sequence_; });
  if (fresh == batch.end()) return;
  // Applied before the position moves, so a caller that waitFor releases finds the store updated.
  // The mutex is held and not recursive, so apply_ must not call back into the gate.
  apply_(std::span(fresh, batch.end()));
  sequence_ = batch.back().sequence;
  reached_.notify_all();
}

std::uint64_t RevisionGate::position() const {
  std::lock_guard lock(mu_);
  return sequence_;
}

bool RevisionGate::waitFor(std::uint64_t sequence, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return reached_.wait_for(lock, timeout, [&] { return sequence_ >= sequence; });
}

std::chrono::milliseconds nextRetry(std::chrono::milliseconds pause,
                                    const FollowerOptions& options) {
  // With the default options the pauses run 50, 100, 200, 400, 800 and then 1000 ms.
  return std::min(pause * 2, options.lastRetry);
}

RevisionFollower::RevisionFollower(std::string target, RevisionGate& gate, FollowerOptions options)
    : target_(std::move(target)), gate_(gate), options_(std::move(options)) {
  if (!options_.log) options_.log = logLine;
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { run(); });
}

RevisionFollower::~RevisionFollower() {
  // The flag is set before the wake-up, so the woken thread sees it. The eventfd is closed only
  // after the join, because the thread polls it until then.
  stopping_ = true;
  nudge();
  thread_.join();
  close(wake_);
}

void RevisionFollower::nudge() {
  const std::uint64_t one = 1;
  (void)!write(wake_, &one, sizeof one);
}

bool RevisionFollower::waitForWork(int socket, std::chrono::milliseconds pause) {
  pollfd fds[2] = {{wake_, POLLIN, 0}, {socket, POLLIN, 0}};
  (void)poll(fds, socket >= 0 ? 2 : 1, static_cast<int>(pause.count()));
  if (fds[0].revents & POLLIN) {
    // Reading resets the counter, so several nudges merge into one wake-up and the next poll does
    // not return at once.
    std::uint64_t count = 0;
    (void)!read(wake_, &count, sizeof count);
  }
  return !stopping_;
}

Result<Connection> RevisionFollower::connect() {
  auto conn = Connection::open(target_);
  if (!conn) return conn;
  // The name lets an operator tell the follower's session from the others in pg_stat_activity.
  if (auto s = conn->execute("SET application_name = 'vemra revision follower'"); !s) {
    return std::unexpected(s.error());
  }
  // The channel is this program's constant; LISTEN takes no parameter.
  if (auto s = conn->executeScript("LISTEN vemra_revisions"); !s) return std::unexpected(s.error());
  return conn;
}

Status RevisionFollower::catchUp(Connection& conn) {
  while (true) {
    auto batch = revisionsSince(conn, gate_.position(), options_.batchSize);
    if (!batch) return std::unexpected(batch.error());
    gate_.deliver(*batch);
    // A full batch may not be the last: 2,500 waiting revisions come as 1000, 1000 and 500.
    if (batch->size() == options_.batchSize) continue;
    // A notification that came in with the query's reply waits in libpq's queue, not on the
    // socket, so the poll that follows would not see it: read again while any arrived.
    auto notified = conn.takeNotifications();
    if (!notified) return std::unexpected(notified.error());
    if (notified->empty()) return {};
  }
}

void RevisionFollower::run() {
  std::chrono::milliseconds retry = options_.firstRetry;
  bool inOutage = false;
  while (!stopping_) {
    auto conn = connect();
    Status followed = conn ? catchUp(*conn) : Status(std::unexpected(conn.error()));
    if (followed) {
      if (options_.reachable) options_.reachable(true);
      if (inOutage) {
        options_.log("postgres: revision follower is back, from revision " +
                     std::to_string(gate_.position()));
        inOutage = false;
      }
      retry = options_.firstRetry;
    }
    // Woken by a notification, a nudge or the clock, each time reading what follows.
    while (followed && waitForWork(conn->socket(), options_.catchUpEvery)) {
      auto notified = conn->takeNotifications();
      followed = notified ? catchUp(*conn) : Status(std::unexpected(notified.error()));
    }
    // The inner loop ends on a stop or a failure, so past this check `followed` holds an error to
    // report.
    if (stopping_) return;
    if (!inOutage) {
      options_.log("postgres: revision follower lost the database, retrying: " +
                   followed.error().message);
      if (options_.reachable) options_.reachable(false);
      inOutage = true;
    }
    waitForWork(-1, retry);
    retry = nextRetry(retry, options_);
  }
}

}  // namespace vemra::pg
