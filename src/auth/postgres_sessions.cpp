/*
 * Keeps sign-in sessions as rows found by the hash of their token, with expiry judged by the
 * database's clock, so that instances need not agree on the time. The free functions each run one
 * statement on the connection they are given and pass its error on. The class methods run them
 * through onLease, which borrows a pooled connection and reduces every failure to one unavailable
 * error.
 */
#include "auth/postgres_sessions.hpp"

#include "base/sha256.hpp"

namespace vemra::auth {

// With limits.most = 3 and rows of seq 1 to 5, OFFSET 2 picks seq 3: rows 1 to 3 go, 4 and 5 stay
// beside the new one. With fewer than limits.most rows the subquery is null, and only expired rows
// go. limits.most must be at least 1, as a negative OFFSET is an error.
Status recordSession(pg::Connection& conn, std::string_view token, std::string_view username,
                     const SessionLimits& limits) {
  auto hash = sha256Hex(token);
  if (!hash) return std::unexpected(hash.error());
  // One statement, so that the new row and the removals are one change. Its parts see the table
  // as it was: the newest limits.most - 1 of the rows before stay, with the new one.
  return conn.execute(
      "WITH added AS (INSERT INTO demo_sessions (token_sha256, username, expires_at)"
      " VALUES ($1, $2, now() + $3::bigint * interval '1 second'))"
      " DELETE FROM demo_sessions WHERE expires_at <= now() OR seq <= ("
      "  SELECT seq FROM demo_sessions ORDER BY seq DESC OFFSET ($4::bigint - 1) LIMIT 1)",
      {*hash, username, std::to_string(limits.lifetime.count()), std::to_string(limits.most)});
}

Result<SharedSession> sessionOf(pg::Connection& conn, std::string_view token) {
  auto hash = sha256Hex(token);
  if (!hash) return std::unexpected(hash.error());
  // Rounded up, so a live session with 0.2 ms left reports 1, not 0. The WHERE clause keeps the
  // number positive, as reading it unsigned requires.
  auto rows = conn.query(
      "SELECT username, ceil(extract(epoch FROM expires_at - now()) * 1000)::bigint"
      " FROM demo_sessions WHERE token_sha256 = $1 AND expires_at > now()",
      {*hash});
  if (!rows) return std::unexpected(rows.error());
  if (rows->count() == 0) return SharedSession{};
  return SharedSession{std::string(rows->text(0, 0)),
                       std::chrono::milliseconds(rows->unsignedNumber(0, 1))};
}

Result<bool> endSession(pg::Connection& conn, std::string_view token) {
  auto hash = sha256Hex(token);
  if (!hash) return std::unexpected(hash.error());
  auto rows = conn.query(
      "DELETE FROM demo_sessions WHERE token_sha256 = $1 RETURNING expires_at > now()", {*hash});
  if (!rows) return std::unexpected(rows.error());
  // An expired row is deleted too but returns false; "t" is PostgreSQL's text for true.
  return rows->count() > 0 && rows->text(0, 0) == "t";
}

namespace {

std::unexpected<Error> unavailable() { return fail(ErrorKind::Unavailable, "store unavailable"); }

// Runs `ask` on a pooled connection; any failure of the database is "store unavailable".
template <class Ask>
auto onLease(pg::ConnectionPool& pool, Ask ask) -> decltype(ask(std::declval<pg::Connection&>())) {
  auto lease = pool.acquire();
  if (!lease) return unavailable();
  // The lease is held until this function returns, so an answer must own its data, as sessionOf's
  // copied name does.
  auto answer = ask(**lease);
  // Finding no session is still an answer and passes through unchanged.
  if (!answer) return unavailable();
  return answer;
}

}  // namespace

Status SharedSessions::record(std::string_view token, std::string_view username,
                              const SessionLimits& limits) {
  return onLease(
      pool_, [&](pg::Connection& conn) { return recordSession(conn, token, username, limits); });
}

Result<SharedSession> SharedSessions::find(std::string_view token) {
  return onLease(pool_, [&](pg::Connection& conn) { return sessionOf(conn, token); });
}

Result<bool> SharedSessions::end(std::string_view token) {
  return onLease(pool_, [&](pg::Connection& conn) { return endSession(conn, token); });
}

}  // namespace vemra::auth
