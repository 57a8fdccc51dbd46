#pragma once
// The database store's schema, as numbered migrations. Each is applied once, in its own
// transaction together with its row in schema_migrations, so a failed one leaves no trace and is
// tried again at the next start. Instances that start together take turns on an advisory lock.

#include <span>
#include <string_view>

#include "base/error.hpp"
#include "pg/postgres_connection.hpp"

namespace vemra::pg {

struct Migration {
  int version;  // ascending, never reused
  std::string_view name;
  const char* sql;  // one or more statements
};

// The store's migrations, oldest first.
std::span<const Migration> storeMigrations();

// Applies, in order, each migration of `list` that schema_migrations does not record yet.
// Errors: the failing migration's version and name with the server's reason.
Status migrate(Connection& conn, std::span<const Migration> list = storeMigrations());

// Advisory lock keys of the store, one class of keys so that no other user of the database
// collides with them by accident.
inline constexpr int kLockClass = 0x76656d72;
enum class LockKey : int { Migrations = 1, Fill = 2, Revisions = 3 };

}  // namespace vemra::pg
