/*
 * Checks that a session opened through one connection or registry is recognised by another on the
 * same database. The first test calls the storage functions directly on two connections; the
 * others sign in with one DemoAuth and present the token to a second. The last also stops the
 * shared cluster and starts it again, to tell what a registry already knows from what it must ask
 * the database.
 */
#include "service/postgres_sessions.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/sha256.hpp"
#include "support/postgres_cluster.hpp"

namespace vemra {
namespace {

using PostgresSessions = testing::MigratedDatabase;

TEST_F(PostgresSessions, ATokenOpensItsSessionFromAnyConnectionAndIsNeverStored) {
  const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef";
  auto issuing = connect();
  auto other = connect();
  ASSERT_TRUE(pg::recordSession(issuing, token, "zadu"));
  EXPECT_EQ(pg::sessionUser(other, token), "zadu");
  EXPECT_EQ(pg::sessionUser(other, token.substr(1)), "");
  EXPECT_EQ(pg::sessionUser(other, ""), "");
  EXPECT_EQ(scalar(other, "SELECT count(*) FROM demo_sessions"), "1");
  // The one row holds the hex SHA-256 of the token, so reading the table does not give a usable
  // token.
  EXPECT_EQ(scalar(other, "SELECT token_sha256 FROM demo_sessions"), *sha256Hex(token));
}

// Two instances' demo registries on one database.
class SharedDemoSessions : public testing::MigratedDatabase {
 protected:
  // Each call makes its own SharedSessions, so two registries have nothing but the database in
  // common.
  std::unique_ptr<DemoAuth> registry() {
    auto auth = std::make_unique<DemoAuth>(std::map<std::string, std::string>{{"zadu", "zadu pass"}});
    auth->shareSessions(std::make_shared<pg::SharedSessions>(url));
    return auth;
  }
};

TEST_F(SharedDemoSessions, ATokenFromOneInstanceOpensTheSessionOnAnother) {
  const auto first = registry();
  const auto second = registry();
  const auto login = first->Login("zadu", "zadu pass");
  ASSERT_TRUE(login) << login.error().message;
  EXPECT_EQ(second->Authenticated(login->token), "zadu");
  EXPECT_EQ(second->Authenticated(" " + login->token + " "), "zadu");
  EXPECT_EQ(second->Authenticated(login->token.substr(1)), "");
  EXPECT_EQ(second->Authenticated(""), "");
}

TEST_F(SharedDemoSessions, WithoutTheDatabaseSignInIsUnavailableAndKnownSessionsStillOpen) {
  using namespace std::chrono_literals;
  const auto first = registry();
  const auto second = registry();
  const std::string known = first->Login("zadu", "zadu pass").value().token;
  ASSERT_EQ(second->Authenticated(known), "zadu");
  // Deliberately not shown to the second registry while the database is up: unlike the known
  // token, it can be recognised there only by a lookup.
  const std::string unseen = first->Login("zadu", "zadu pass").value().token;

  ASSERT_TRUE(testing::sharedCluster().stop());
  const auto refused = first->Login("zadu", "zadu pass");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().unavailable);
  EXPECT_EQ(refused.error().retryAfter.count(), 0);
  // A wrong password is still only that, and counts as before.
  const auto wrong = first->Login("zadu", "guess");
  ASSERT_FALSE(wrong);
  EXPECT_FALSE(wrong.error().unavailable);
  EXPECT_EQ(second->Authenticated(known), "zadu");
  EXPECT_EQ(second->Authenticated(unseen), "");

  ASSERT_TRUE(testing::sharedCluster().start());
  // Back within the pool's longest pause.
  std::string user;
  // Up to 50 tries with 100 ms pauses, about 5 seconds of waiting. The empty answer given during
  // the outage must not be remembered for this token.
  for (int i = 0; i < 50 && user.empty(); ++i) {
    user = second->Authenticated(unseen);
    if (user.empty()) std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(user, "zadu");
  EXPECT_TRUE(first->Login("zadu", "zadu pass"));
}

}  // namespace
}  // namespace vemra
