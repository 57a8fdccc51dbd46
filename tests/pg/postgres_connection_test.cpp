/*
 * Exercises the PostgreSQL connection wrapper against a live test server: parameters,
 * transactions, error texts and time limits. Failures come back as results that test false and
 * carry a message, so the tests assert success before they read rows. Error texts are part of what
 * is promised: they are checked for a fixed prefix, for a single line and for the absence of the
 * password. The limit tests need a peer that stays silent, which is a mute loopback socket for
 * connecting and the stalled server for a query on an open connection.
 */
#include "pg/postgres_connection.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"
#include "support/time_limits.hpp"

namespace vemra {
namespace {

using namespace std::chrono_literals;
using testing::sharedCluster;

using PostgresConnection = testing::FreshDatabase;

TEST_F(PostgresConnection, QueriesTakeValuesOnlyAsParameters) {
  auto conn = pg::Connection::open(url);
  ASSERT_TRUE(conn) << conn.error().message;
  // A value that would end the statement if it were pasted into the text comes back unchanged.
  const std::string hostile = "x'); DROP TABLE t; --";
  // std::nullopt travels as SQL NULL, and "t" is the text form of a true boolean.
  auto rows = conn->query("SELECT $1::text, $2::text IS NULL", {hostile, std::nullopt});
  ASSERT_TRUE(rows) << rows.error().message;
  ASSERT_EQ(rows->count(), 1);
  EXPECT_EQ(rows->text(0, 0), hostile);
  EXPECT_EQ(rows->text(0, 1), "t");
  // PostgreSQL text cannot hold a zero byte, so the query must fail instead of sending the value
  // cut short to "a".
  EXPECT_FALSE(conn->query("SELECT $1::text", {std::string("a\0b", 3)}));
}

TEST_F(PostgresConnection, TransactionCommitsOrRollsBackWhole) {
  auto conn = pg::Connection::open(url);
  ASSERT_TRUE(conn) << conn.error().message;
  ASSERT_TRUE(conn->executeScript("CREATE TABLE t (v integer PRIMARY KEY)"));
  // This committed row is what the next transaction collides with.
  ASSERT_TRUE(conn->transaction([&] { return conn->execute("INSERT INTO t VALUES (1)"); }));
  // The second insert breaks the key, so the first of the same transaction must vanish too.
  auto failed = conn->transaction([&]() -> Status {
    // Inserting 2 succeeds by itself; it is the failed Status returned by the following insert
    // that makes transaction() roll both back.
    if (auto s = conn->execute("INSERT INTO t VALUES (2)"); !s) return s;
    return conn->execute("INSERT INTO t VALUES (1)");
  });
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("duplicate key"), std::string::npos)
      << failed.error().message;
  // Folds the table into one cell, so a surviving row from the failed transaction would read
  // "1,2".
  auto rows = conn->query("SELECT string_agg(v::text, ',' ORDER BY v) FROM t");
  ASSERT_TRUE(rows) << rows.error().message;
  EXPECT_EQ(rows->text(0, 0), "1");
  // The connection is usable again after the rollback.
  EXPECT_TRUE(conn->execute("SELECT 1"));
}

// The targets fail at different stages, some while the text is parsed and others while connecting,
// because each stage words its own message and could quote the target. Both ways of connecting are
// tried with each of them.
TEST_F(PostgresConnection, NoErrorTextHoldsThePassword) {
  const std::string secret = "Sup3r-Secret-Pw";
  const std::string cluster = sharedCluster().url("no_such_database");
  const std::string targets[] = {
      cluster + " password=" + secret,                       // refused by the server
      "host=/nonexistent-folder port=1 password=" + secret,  // nothing listening
      "host=/tmp password " + secret,                        // unreadable key/value
      "postgresql://user:" + secret + "@/db?host=/tmp&bogus_option=" + secret,  // unknown option
      "postgresql://user:" + secret + "@[::1",                                  // malformed URI
  };
  // Connected blocking, and without blocking within a limit.
  for (const auto limit : {std::optional<std::chrono::milliseconds>(), std::optional(2'000ms)}) {
    for (const std::string& target : targets) {
      auto conn = pg::Connection::open(target, limit);
      ASSERT_FALSE(conn) << target;
      EXPECT_EQ(conn.error().message.find(secret), std::string::npos) << conn.error().message;
      // rfind with position 0 can only match at the start, which makes this a prefix test.
      EXPECT_EQ(conn.error().message.rfind("postgres: ", 0), 0u) << conn.error().message;
      EXPECT_EQ(conn.error().message.find('\n'), std::string::npos) << conn.error().message;
      auto where = pg::describeTarget(target);
      // Targets that cannot be parsed have no description, so there is only something to inspect
      // when one came back.
      if (where) {
        EXPECT_EQ(where->find(secret), std::string::npos) << *where;
      }
    }
  }
}

// User and password are left out of the description. A percent-encoded socket folder is decoded,
// %2Frun%2Fpg to /run/pg, and a target without a port shows 5432.
TEST_F(PostgresConnection, DescribesHostPortAndDatabaseOnly) {
  struct Case {
    std::string target;
    std::string want;
  };
  const Case cases[] = {
      {"postgresql://editor:pw@db.example:6543/site", "host db.example port 6543 database site"},
      {"host=/run/pg port=5433 dbname=vemra user=u password=pw",
       "host /run/pg port 5433 database vemra"},
      {"postgresql://u:pw@%2Frun%2Fpg/vemra", "host /run/pg port 5432 database vemra"},
  };
  for (const Case& c : cases) {
    auto where = pg::describeTarget(c.target);
    ASSERT_TRUE(where) << c.target;
    EXPECT_EQ(*where, c.want);
  }
  // Text that does not parse could easily be echoed in the error, and the stray word may be the
  // password itself.
  auto bad = pg::describeTarget("password secret");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message.find("secret"), std::string::npos);
}

// A listener that takes connections and never says a word, where the database should be.
class SilentListener {
 public:
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the zeroed address is 0, so the kernel picks a free one and getsockname reads it
    // back. port_ is set only if all three calls succeed; otherwise it stays 0, which the test
    // checks first. Nothing calls accept: the kernel completes connections into the listen queue
    // by itself, so a client gets connected and then waits for a reply.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port_ = ntohs(a.sin_port);
    }
  }
  ~SilentListener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

TEST(PostgresConnectionLimit, AServerThatNeverAnswersFailsTheConnectOnceTheLimitHasPassed) {
  SilentListener silent;
  ASSERT_NE(silent.port(), 0);
  // The target's own timeout is far longer: the limit wins.
  const std::string target = "host=127.0.0.1 port=" + std::to_string(silent.port()) +
                             " dbname=site user=u connect_timeout=60";
  // The wording must name the 200 ms limit that was passed in, not the 60 seconds in the target.
  EXPECT_TRUE(testing::givesUpAtTheLimit([&] { return pg::Connection::open(target, 200ms); }, 200ms,
                                         "postgres: connect: no answer within 200 ms"));
}

TEST_F(PostgresConnection, AQueryLeftUnansweredFailsOnceTheLimitHasPassedAndClosesTheConnection) {
  auto conn = pg::Connection::open(url, 200ms);
  ASSERT_TRUE(conn) << conn.error().message;
  // Shows that the connection works under its limit before the server is stalled, so the later
  // timeout belongs to the query alone.
  ASSERT_TRUE(conn->execute("SELECT 1"));
  // Lives until the end of the test, so the stall covers every check below.
  testing::StalledServer stalled(sharedCluster());
  ASSERT_TRUE(stalled.stalled());
  EXPECT_TRUE(testing::givesUpAtTheLimit([&] { return conn->query("SELECT 1"); }, 200ms,
                                         "postgres: query: no answer within 200 ms"));
  // After a timeout the connection must not be reused: a late answer to the abandoned query could
  // be taken for the answer to the next one. It therefore reports itself unhealthy and refuses
  // further statements.
  EXPECT_TRUE(conn->timedOut());
  EXPECT_FALSE(conn->healthy());
  EXPECT_FALSE(conn->execute("SELECT 1"));
}

}  // namespace
}  // namespace vemra
