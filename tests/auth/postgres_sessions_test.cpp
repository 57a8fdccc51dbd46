/*
 * Checks that demo sessions kept in Postgres are shared between connections and between DemoAuth
 * instances. The first tests call recordSession and sessionOf directly; the later ones join
 * registries to one database, sign in on one and ask the other. Two of those take the cluster
 * away, by stopping or stalling it, and need it answering again for their last assertions. A
 * registry that has once opened a token is expected to go on opening it meanwhile.
 */
#include "auth/postgres_sessions.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "base/sha256.hpp"
#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"
#include "support/time_limits.hpp"

namespace vemra {
namespace {

using PostgresSessions = testing::MigratedDatabase;

TEST_F(PostgresSessions, ATokenOpensItsSessionFromAnyConnectionAndIsNeverStored) {
  const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef";
  auto issuing = connect();
  auto other = connect();
  ASSERT_TRUE(auth::recordSession(issuing, token, "zadu", SessionLimits{}));
  EXPECT_EQ(auth::sessionOf(other, token)->username, "zadu");
  // No session is an answer and not an error: the username just comes back empty.
  EXPECT_EQ(auth::sessionOf(other, token.substr(1))->username, "");
  EXPECT_EQ(auth::sessionOf(other, "")->username, "");
  EXPECT_EQ(scalar(other, "SELECT count(*) FROM demo_sessions"), "1");
  // The row holds the token's hex digest, so the table alone does not give a token to present.
  EXPECT_EQ(scalar(other, "SELECT token_sha256 FROM demo_sessions"), *sha256Hex(token));
}

using PostgresSessionsUpgrade = testing::FreshDatabase;

TEST_F(PostgresSessionsUpgrade, SessionsFromBeforeEndADayAfterTheyBegan) {
  auto conn = connect();
  // Stops after two migrations, so the rows below are stored without an end time and the full
  // migrate has to derive one for them.
  ASSERT_TRUE(pg::migrate(conn, pg::storeMigrations().first(2)));
  const std::string recent(48, 'a');
  const std::string old(48, 'b');
  // The ages lie on either side of a day: after the upgrade one session has an hour left, the
  // other ended an hour ago.
  for (const auto& [token, age] : {std::pair{recent, "23 hours"}, std::pair{old, "25 hours"}}) {
    ASSERT_TRUE(
        conn.execute("INSERT INTO demo_sessions (token_sha256, username, created_at)"
                     " VALUES ($1, 'zadu', now() - $2::interval)",
                     {*sha256Hex(token), age}));
  }
  ASSERT_TRUE(pg::migrate(conn));
  const auto open = auth::sessionOf(conn, recent);
  ASSERT_TRUE(open) << open.error().message;
  EXPECT_EQ(open->username, "zadu");
  // 24 less 23 hours leaves 60 minutes, minus the time passed since the insert, for which the
  // lower bound allows one minute.
  EXPECT_GT(open->left, std::chrono::minutes(59));
  EXPECT_LE(open->left, std::chrono::minutes(60));
  EXPECT_EQ(auth::sessionOf(conn, old)->username, "");
}

// Two instances' demo registries on one database.
class SharedDemoSessions : public testing::MigratedDatabase {
 protected:
  // Each call makes its own SharedSessions, so two registries have only the database in common.
  std::unique_ptr<DemoAuth> registry(
      std::chrono::milliseconds answerWithin = auth::kSessionAnswerTime) {
    auto auth =
        std::make_unique<DemoAuth>(std::map<std::string, std::string>{{"zadu", "zadu pass"}});
    auth->shareSessions(std::make_shared<auth::SharedSessions>(url, answerWithin));
    return auth;
  }
};

TEST_F(SharedDemoSessions, ATokenFromOneInstanceOpensTheSessionOnAnother) {
  const auto first = registry();
  const auto second = registry();
  const auto login = first->login("zadu", "zadu pass");
  ASSERT_TRUE(login) << login.error().message;
  EXPECT_EQ(second->authenticated(login->token), "zadu");
  EXPECT_EQ(second->authenticated(" " + login->token + " "), "zadu");
  EXPECT_EQ(second->authenticated(login->token.substr(1)), "");
  EXPECT_EQ(second->authenticated(""), "");
}

TEST_F(SharedDemoSessions, WithoutTheDatabaseSignInIsUnavailableAndKnownSessionsStillOpen) {
  using namespace std::chrono_literals;
  const auto first = registry();
  const auto second = registry();
  const std::string known = first->login("zadu", "zadu pass").value().token;
  // This call is what makes the token known to the second registry; the other token must not be
  // presented there before the stop.
  ASSERT_EQ(second->authenticated(known), "zadu");
  const std::string unseen = first->login("zadu", "zadu pass").value().token;

  ASSERT_TRUE(testing::sharedCluster().stop());
  const auto refused = first->login("zadu", "zadu pass");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().unavailable);
  EXPECT_EQ(refused.error().retryAfter.count(), 0);
  // A wrong password is still only that, and counts as before.
  const auto wrong = first->login("zadu", "guess");
  ASSERT_FALSE(wrong);
  EXPECT_FALSE(wrong.error().unavailable);
  EXPECT_EQ(second->authenticated(known), "zadu");
  // A token it has not seen cannot be told from one of no session: neither, but unavailable.
  const auto unchecked = second->authenticated(unseen);
  ASSERT_FALSE(unchecked);
  EXPECT_EQ(unchecked.error().kind, ErrorKind::Unavailable);

  ASSERT_TRUE(testing::sharedCluster().start());
  // Back within the pool's longest pause.
  std::string user;
  // Tries for about five seconds, since the pool may still be pausing after its failures. An
  // Unavailable error becomes an empty name here and means another try.
  for (int i = 0; i < 50 && user.empty(); ++i) {
    user = second->authenticated(unseen).value_or("");
    if (user.empty()) std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(user, "zadu");
  EXPECT_TRUE(first->login("zadu", "zadu pass"));
}

TEST_F(SharedDemoSessions, ADatabaseThatDoesNotAnswerCostsOneShortWaitAndNoMore) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  constexpr auto kLimit = 200ms;
  const auto issuer = registry();
  const auto other = registry(kLimit);
  const std::string known = issuer->login("zadu", "zadu pass").value().token;
  const std::string unseen = issuer->login("zadu", "zadu pass").value().token;
  ASSERT_EQ(other->authenticated(known), "zadu");

  {
    // Stalls the cluster for this block only; the polling after it needs the block closed.
    testing::StalledServer stalled(testing::sharedCluster());
    ASSERT_TRUE(stalled.stalled());
    // The first question waits out the limit; while the pool pauses, every one fails at once.
    const auto unchecked = [&] { return other->authenticated(unseen); };
    EXPECT_TRUE(testing::givesUpAtTheLimit(unchecked, kLimit, "store unavailable"));
    const auto started = Clock::now();
    EXPECT_FALSE(unchecked());
    EXPECT_TRUE(other->login("zadu", "zadu pass").error().unavailable);
    EXPECT_FALSE(other->logout(unseen));
    // Three calls that need the store share 50 ms, a quarter of one 200 ms limit, so none of them
    // can have waited it out.
    EXPECT_LT(Clock::now() - started, 50ms);
    EXPECT_EQ(other->authenticated(known), "zadu");
    // After the pause a connect is tried, and it too gives up at the limit.
    std::this_thread::sleep_for(100ms);
    // Waiting out the limit again shows that a connect was tried; within the pause the call would
    // fail at once.
    EXPECT_TRUE(testing::givesUpAtTheLimit(unchecked, kLimit, "store unavailable"));
  }
  std::string user;
  for (int i = 0; i < 50 && user.empty(); ++i) {
    user = other->authenticated(unseen).value_or("");
    if (user.empty()) std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(user, "zadu");
}

}  // namespace
}  // namespace vemra
