#pragma once
// Demo sign-in sessions in the database, so that a token issued by one instance opens the session
// on every other. Only the token's SHA-256 is stored: a copy of the table opens no session.

#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "service/demo_auth.hpp"
#include "service/postgres_connection.hpp"
#include "service/postgres_pool.hpp"

namespace vemra::pg {

Status recordSession(Connection& conn, std::string_view token, std::string_view username);
// The user name of the session the token opens, or empty.
Result<std::string> sessionUser(Connection& conn, std::string_view token);

// The demo registry's shared sessions in the database, on connections of their own. When the
// database cannot be reached both fail with "store unavailable" (unavailable).
class SharedSessions final : public ISharedSessions {
 public:
  explicit SharedSessions(std::string target) : pool_(std::move(target), kConnections) {}
  Status record(std::string_view token, std::string_view username) override;
  Result<std::string> find(std::string_view token) override;

 private:
  static constexpr std::size_t kConnections = 4;
  ConnectionPool pool_;
};

}  // namespace vemra::pg
