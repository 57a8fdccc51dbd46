#pragma once
// Demo sign-in sessions in the database, so that a token issued by one instance opens the session
// on every other. Only the token's SHA-256 is stored: a copy of the table opens no session. Each
// row carries its end and its place in sign-in order; a sign-in removes the rows whose time is up
// and the oldest beyond the most that may live, so that the table holds only live sessions (and
// those that ended since the last sign-in, which open nothing).

#include <chrono>
#include <string>
#include <string_view>

#include "auth/demo_auth.hpp"
#include "base/error.hpp"
#include "pg/postgres_connection.hpp"
#include "pg/postgres_pool.hpp"

namespace vemra::auth {

Status recordSession(pg::Connection& conn, std::string_view token, std::string_view username,
                     const SessionLimits& limits);
// The live session the token opens; no user name when none.
Result<SharedSession> sessionOf(pg::Connection& conn, std::string_view token);
// Removes the token's session; whether it was live.
Result<bool> endSession(pg::Connection& conn, std::string_view token);

// A session lookup is one indexed row: a database that takes longer than this is taken for one
// that does not answer.
inline constexpr std::chrono::milliseconds kSessionAnswerTime{1'000};

// The demo registry's shared sessions in the database, on connections of their own, each wait
// bounded by answerWithin. When the database cannot be reached or does not answer in time, every
// operation fails with "store unavailable" (unavailable).
class SharedSessions final : public ISharedSessions {
 public:
  explicit SharedSessions(std::string target,
                          std::chrono::milliseconds answerWithin = kSessionAnswerTime)
      : pool_(std::move(target), kConnections, answerWithin) {}
  Status record(std::string_view token, std::string_view username,
                const SessionLimits& limits) override;
  Result<SharedSession> find(std::string_view token) override;
  Result<bool> end(std::string_view token) override;

 private:
  static constexpr std::size_t kConnections = 4;
  pg::ConnectionPool pool_;
};

}  // namespace vemra::auth
