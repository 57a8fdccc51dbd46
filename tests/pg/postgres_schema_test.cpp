/*
 * Runs pg::migrate on a database and reads the result back through SQL: schema_migrations tells
 * which versions were recorded, and the tables tell whether their statements took hold. The tests
 * cover a repeated run, several runs at once over separate connections, and a run that fails
 * midway and is then repeated with a corrected list.
 */
#include "pg/postgres_schema.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/layers.hpp"
#include "support/postgres_cluster.hpp"

namespace vemra {
namespace {

using PostgresSchema = testing::FreshDatabase;

TEST_F(PostgresSchema, AppliesEachMigrationOnceAndAgainDoesNothing) {
  pg::Connection conn = connect();
  ASSERT_TRUE(pg::migrate(conn));
  ASSERT_TRUE(pg::migrate(conn));
  EXPECT_EQ(
      scalar(conn, "SELECT string_agg(version::text, ',' ORDER BY version) FROM schema_migrations"),
      "1,2,3,4,5,6");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM articles"), "0");
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM demo_sessions"), "0");
}

TEST_F(PostgresSchema, ConcurrentStartersMigrateOnce) {
  constexpr int kStarters = 6;
  std::vector<std::string> errors(kStarters);
  std::vector<std::thread> starters;
  for (int i = 0; i < kStarters; ++i) {
    // Each thread writes only its own slot of errors, so no lock is needed; i is captured by value
    // because the loop goes on changing it.
    starters.emplace_back([&, i] {
      auto conn = pg::Connection::open(url);
      if (!conn) {
        errors[i] = conn.error().message;
        return;
      }
      if (auto s = pg::migrate(*conn); !s) errors[i] = s.error().message;
    });
  }
  for (auto& t : starters) t.join();
  for (const auto& e : errors) EXPECT_EQ(e, "");
  pg::Connection conn = connect();
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM schema_migrations"), "6");
}

TEST_F(PostgresSchema, FailedMigrationLeavesNoTraceAndLaterOnesUpgrade) {
  pg::Connection conn = connect();
  // The store's first migration, then test migrations in the place of the later ones.
  ASSERT_TRUE(pg::migrate(conn, pg::storeMigrations().first(1)));
  const pg::Migration broken[] = {
      pg::storeMigrations()[0],
      {2, "half-done", "CREATE TABLE extra (v integer); SELECT no_such_function();"},
  };
  auto failed = pg::migrate(conn, broken);
  ASSERT_FALSE(failed);
  // Only the start of the message is compared, since what follows the prefix is not fixed here.
  EXPECT_EQ(failed.error().message.rfind("migration 2 (half-done): postgres: ", 0), 0u)
      << failed.error().message;
  // CREATE TABLE comes before the failing SELECT in the same migration, so a missing table shows
  // that the statements that had succeeded were undone too.
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM pg_tables WHERE tablename = 'extra'"), "0");
  EXPECT_EQ(scalar(conn, "SELECT max(version) FROM schema_migrations"), "1");

  const pg::Migration fixed[] = {
      pg::storeMigrations()[0],
      {2, "extra table", "CREATE TABLE extra (v integer); INSERT INTO extra VALUES (7);"},
  };
  // Version 2 was never recorded, so it is still due here; had extra survived the failure, this
  // CREATE TABLE would collide with it.
  ASSERT_TRUE(pg::migrate(conn, fixed));
  ASSERT_TRUE(pg::migrate(conn, fixed));
  EXPECT_EQ(scalar(conn, "SELECT count(*) FROM extra"), "1");
  EXPECT_EQ(
      scalar(conn, "SELECT string_agg(version::text, ',' ORDER BY version) FROM schema_migrations"),
      "1,2");
}

}  // namespace
}  // namespace vemra
