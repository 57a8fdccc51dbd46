#include "pg/postgres_follower.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"

namespace vemra {
namespace {

using namespace std::chrono_literals;
using testing::sharedCluster;

std::vector<pg::StoredRevision> numbered(std::initializer_list<std::uint64_t> sequences) {
  std::vector<pg::StoredRevision> out;
  for (std::uint64_t s : sequences) out.push_back({s, {s, "updated", Time(), "", ""}, ""});
  return out;
}

TEST(RevisionGate, AppliesEachRevisionOnceInOrderWhoeverBringsIt) {
  std::vector<std::uint64_t> applied;
  pg::RevisionGate gate(2, [&](std::span<const pg::StoredRevision> batch) {
    for (const auto& r : batch) applied.push_back(r.sequence);
  });
  gate.deliver(numbered({1, 2, 3}));  // read before the gate reached 2
  gate.deliver(numbered({3, 4, 5}));  // an update's own read, overlapping the follower's
  gate.deliver(numbered({4}));        // a follower that read late
  gate.deliver(numbered({}));
  EXPECT_EQ(applied, (std::vector<std::uint64_t>{3, 4, 5}));
  EXPECT_EQ(gate.position(), 5u);
  EXPECT_TRUE(gate.waitFor(5, 0ms));
  EXPECT_FALSE(gate.waitFor(6, 10ms));
}

TEST(RevisionFollowerRetry, PausesDoubleFromTheFirstUpToTheLastAndStayThere) {
  pg::FollowerOptions options;
  options.firstRetry = 50ms;
  options.lastRetry = 1000ms;
  std::vector<std::chrono::milliseconds> pauses{options.firstRetry};
  while (pauses.size() < 8) pauses.push_back(pg::nextRetry(pauses.back(), options));
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{50ms, 100ms, 200ms, 400ms, 800ms,
                                                            1000ms, 1000ms, 1000ms}));
}

class PostgresFollower : public testing::MigratedDatabase {
 protected:
  // Commits one revision the way an update does; its sequence number, or 0.
  std::uint64_t commitRevision(pg::Connection& conn, std::uint64_t contentId,
                               const char* pauseBeforeCommit = "0") {
    std::uint64_t sequence = 0;
    auto s = conn.transaction([&]() -> Status {
      const ContentRevision r{contentId, "updated", Time::withOffset(1700000000, 5, 3600),
                              "{\"id\":" + std::to_string(contentId) + "}", "bob"};
      auto appended = pg::appendRevision(conn, r, "article-" + std::to_string(contentId), "{}");
      if (!appended) return std::unexpected(appended.error());
      sequence = *appended;
      return conn.execute("SELECT pg_sleep($1::float8)", {pauseBeforeCommit});
    });
    EXPECT_TRUE(s) << s.error().message;
    return s ? sequence : 0;
  }

  std::vector<std::uint64_t> applied() {
    std::lock_guard lock(mu);
    return sequences;
  }
  std::vector<std::string> logged() {
    std::lock_guard lock(mu);
    return lines;
  }
  pg::FollowerOptions options(std::chrono::milliseconds catchUpEvery = 500ms) {
    pg::FollowerOptions o;
    o.catchUpEvery = catchUpEvery;
    o.log = [this](std::string_view line) {
      std::lock_guard lock(mu);
      lines.emplace_back(line);
    };
    o.reachable = [this](bool up) {
      std::lock_guard lock(mu);
      reached.push_back(up);
    };
    return o;
  }
  // Every committed sequence number, as a follower must apply them. Numbers may jump (a crash
  // loses the server's cached ones), so the database is the reference.
  std::vector<std::uint64_t> committed() {
    auto conn = connect();
    auto rows = conn.query("SELECT seq FROM revisions ORDER BY seq");
    std::vector<std::uint64_t> all;
    for (int i = 0; rows && i < rows->count(); ++i) all.push_back(rows->unsignedNumber(i, 0));
    return all;
  }
  // Commits three more revisions; the follower must apply all `total` committed ones, having
  // logged the outage once and its end once, with no secret in either line.
  void expectFollowedAfterOneOutage(pg::Connection& conn, std::size_t total) {
    std::uint64_t last = 0;
    for (int i = 0; i < 3; ++i) last = commitRevision(conn, 2);
    ASSERT_TRUE(gate.waitFor(last, 10s)) << "at " << gate.position();
    EXPECT_EQ(applied(), committed());
    EXPECT_EQ(applied().size(), total);
    const auto lines = logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("lost the database"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("is back, from revision"), std::string::npos) << lines[1];
    for (const auto& line : lines) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    std::lock_guard lock(mu);
    EXPECT_EQ(reached, (std::vector<bool>{true, false, true}))
        << "the database's state as reported";
  }
  std::string followerTarget() const { return url + " password=" + kSecret; }

  static constexpr const char* kSecret = "Follower-Secret-9";
  std::mutex mu;
  std::vector<std::uint64_t> sequences;
  std::vector<pg::StoredRevision> revisions;
  std::vector<std::string> lines;
  std::vector<bool> reached;
  pg::RevisionGate gate{0, [this](std::span<const pg::StoredRevision> batch) {
                          std::lock_guard lock(mu);
                          for (const auto& r : batch) {
                            sequences.push_back(r.sequence);
                            revisions.push_back(r);
                          }
                        }};
};

TEST_F(PostgresFollower, NotifiedOfEveryRevisionInCommitOrderFromConcurrentWriters) {
  // No periodic catch-up within the test: only the notifications can wake the follower.
  pg::RevisionFollower follower(followerTarget(), gate, options(60s));
  constexpr int kWriters = 4;
  constexpr int kEach = 15;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      auto conn = pg::Connection::open(url);
      ASSERT_TRUE(conn);
      // A pause between drawing the number and committing is where commits could overtake.
      for (int i = 0; i < kEach; ++i) commitRevision(*conn, w + 1, i % 3 == 0 ? "0.005" : "0");
    });
  }
  for (auto& t : writers) t.join();
  ASSERT_TRUE(gate.waitFor(kWriters * kEach, 5s)) << "at " << gate.position();
  EXPECT_EQ(applied(), committed());
  EXPECT_EQ(applied().size(), std::size_t{kWriters * kEach});

  std::lock_guard lock(mu);
  const ContentRevision& first = revisions.front().revision;
  EXPECT_EQ(first.operation, "updated");
  EXPECT_EQ(first.snapshot, "{\"id\":" + std::to_string(first.contentId) + "}");
  EXPECT_EQ(first.createdAt, Time::withOffset(1700000000, 5, 3600));
  EXPECT_EQ(first.createdAt.offsetSeconds(), 3600);
}

TEST_F(PostgresFollower, CatchesUpWithinTheIntervalWhenNotificationsAreLost) {
  pg::RevisionFollower follower(followerTarget(), gate, options());
  auto conn = connect();
  ASSERT_TRUE(gate.waitFor(0, 1s));
  // Written without a notification, as if it had been lost.
  const auto written = std::chrono::steady_clock::now();
  ASSERT_TRUE(
      conn.execute("INSERT INTO revisions (content_id, operation, created_at, snapshot)"
                   " VALUES (1, 'updated', '2024-01-15T10:00:00Z', '{}')"));
  ASSERT_TRUE(gate.waitFor(1, 3s));
  EXPECT_LE(std::chrono::steady_clock::now() - written, 1s);
  EXPECT_EQ(applied(), committed());
}

TEST_F(PostgresFollower, CatchesUpOnEveryBatchOfWhatWasCommittedBeforeItCame) {
  auto conn = connect();
  for (int i = 0; i < 5; ++i) commitRevision(conn, 1);
  // Five revisions in batches of two, and no notification or periodic catch-up to finish them.
  pg::FollowerOptions o = options(60s);
  o.batchSize = 2;
  pg::RevisionFollower follower(followerTarget(), gate, o);
  ASSERT_TRUE(gate.waitFor(5, 5s)) << "at " << gate.position();
  EXPECT_EQ(applied(), committed());
}

TEST_F(PostgresFollower, ReconnectsAndCatchesUpAfterItsConnectionIsKilled) {
  pg::RevisionFollower follower(followerTarget(), gate, options());
  auto conn = connect();
  ASSERT_TRUE(gate.waitFor(commitRevision(conn, 1), 5s));
  std::string killed;
  for (int tries = 0; killed != "1" && tries < 100; ++tries) {
    std::this_thread::sleep_for(10ms);
    killed = scalar(conn,
                    "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity"
                    " WHERE application_name = 'vemra revision follower'"
                    " AND datname = current_database()");
  }
  ASSERT_EQ(killed, "1");
  // Committed while nobody listens: only the reconnect's catch-up can find these.
  expectFollowedAfterOneOutage(conn, 4);
}

TEST_F(PostgresFollower, RecoversWhenTheServerRestartsAndLogsTheOutageOnce) {
  pg::RevisionFollower follower(followerTarget(), gate, options());
  {
    auto conn = connect();
    for (int i = 0; i < 3; ++i) commitRevision(conn, 1);
    ASSERT_TRUE(gate.waitFor(3, 5s));
  }
  ASSERT_TRUE(sharedCluster().stop("immediate"));
  // Long enough for several failed attempts, each of which must stay out of the log.
  std::this_thread::sleep_for(600ms);
  const bool restarted = sharedCluster().start();
  ASSERT_TRUE(restarted);
  auto conn = connect();
  expectFollowedAfterOneOutage(conn, 6);
}

}  // namespace
}  // namespace vemra
