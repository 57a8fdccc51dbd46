#include "pg/postgres_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"
#include "support/time_limits.hpp"

namespace vemra {
namespace {

using namespace std::chrono_literals;
using PostgresPool = testing::FreshDatabase;

// The server process behind a lease, or 0 when the query failed.
int serverPid(pg::ConnectionPool::Lease& lease) {
  auto rows = lease->query("SELECT pg_backend_pid()");
  return rows ? static_cast<int>(rows->unsignedNumber(0, 0)) : 0;
}

TEST_F(PostgresPool, LendsIdleConnectionsAgainAndDropsThoseTheServerClosed) {
  pg::ConnectionPool pool(url, 2);
  int first = 0;
  {
    auto lease = pool.acquire();
    ASSERT_TRUE(lease) << lease.error().message;
    first = serverPid(*lease);
  }
  {
    auto again = pool.acquire();
    ASSERT_TRUE(again);
    EXPECT_EQ(serverPid(*again), first);
  }
  // A restart closes the idle connection; the next request still gets a working one at once.
  ASSERT_TRUE(testing::sharedCluster().stop());
  ASSERT_TRUE(testing::sharedCluster().start());
  auto fresh = pool.acquire();
  ASSERT_TRUE(fresh) << fresh.error().message;
  EXPECT_NE(serverPid(*fresh), 0);
}

TEST_F(PostgresPool, AfterAFailedConnectFailsAtOnceUntilThePauseHasPassed) {
  pg::ConnectionPool pool(url, 2);
  ASSERT_TRUE(testing::sharedCluster().stop());
  EXPECT_FALSE(pool.acquire());
  const auto asked = std::chrono::steady_clock::now();
  auto refused = pool.acquire();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "postgres: the database was unreachable just now");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 20ms);
  ASSERT_TRUE(testing::sharedCluster().start());
  // The first pause is 50 ms; after it a connect is tried again.
  std::this_thread::sleep_for(60ms);
  auto back = pool.acquire();
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_NE(serverPid(*back), 0);
}

TEST_F(PostgresPool, WithALimitACallerWaitsForABusyConnectionNoLongerThanIt) {
  pg::ConnectionPool pool(url, 1, 100ms);
  auto held = pool.acquire();
  ASSERT_TRUE(held) << held.error().message;
  EXPECT_TRUE(testing::givesUpAtTheLimit([&] { return pool.acquire(); }, 100ms,
                                         "postgres: every connection stayed busy for 100 ms"));
}

TEST_F(PostgresPool, AQueryLeftUnansweredDropsTheIdleConnectionsAndPauses) {
  pg::ConnectionPool pool(url, 2, 200ms);
  {
    auto first = pool.acquire();
    auto second = pool.acquire();
    ASSERT_TRUE(first && second);
  }
  {
    testing::StalledServer stalled(testing::sharedCluster());
    ASSERT_TRUE(stalled.stalled());
    {
      auto lease = pool.acquire();
      ASSERT_TRUE(lease);
      EXPECT_FALSE((*lease)->execute("SELECT 1"));
    }
    // The other idle connection leads to the same silent server: not lent, and no connect tried.
    const auto asked = std::chrono::steady_clock::now();
    auto refused = pool.acquire();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "postgres: the database was unreachable just now");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 20ms);
  }
  // Answering again: after the pause a new connection works.
  std::this_thread::sleep_for(60ms);
  auto back = pool.acquire();
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_NE(serverPid(*back), 0);
}

}  // namespace
}  // namespace vemra
