#include "service/postgres_sessions.hpp"

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(scalar(other, "SELECT token_sha256 FROM demo_sessions"), *sha256Hex(token));
}

}  // namespace
}  // namespace vemra
