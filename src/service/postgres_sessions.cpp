/*
 * Stores and looks up sessions by the hash of their token, on connections leased per call. The
 * free functions pass on the detailed error, which SharedSessions replaces with one general outage
 * error.
 */
#include "service/postgres_sessions.hpp"

#include "platform/sha256.hpp"

namespace vemra::pg {

Status recordSession(Connection& conn, std::string_view token, std::string_view username) {
  auto hash = sha256Hex(token);
  if (!hash) return std::unexpected(hash.error());
  return conn.execute("INSERT INTO demo_sessions (token_sha256, username) VALUES ($1, $2)",
                      {*hash, username});
}

// An unknown token is a success with an empty name; an error means that hashing or the query
// failed.
Result<std::string> sessionUser(Connection& conn, std::string_view token) {
  auto hash = sha256Hex(token);
  if (!hash) return std::unexpected(hash.error());
  auto rows = conn.query("SELECT username FROM demo_sessions WHERE token_sha256 = $1", {*hash});
  if (!rows) return std::unexpected(rows.error());
  return rows->count() > 0 ? std::string(rows->text(0, 0)) : std::string();
}

namespace {

std::unexpected<Error> unavailable() {
  return fail(ErrorKind::Unavailable, "store unavailable");
}

}  // namespace

Status SharedSessions::record(std::string_view token, std::string_view username) {
  auto lease = pool_.acquire();
  // The lease is tested first, because dereferencing it is valid only when one was obtained.
  if (!lease || !recordSession(**lease, token, username)) return unavailable();
  return {};
}

Result<std::string> SharedSessions::find(std::string_view token) {
  auto lease = pool_.acquire();
  if (!lease) return unavailable();
  auto user = sessionUser(**lease, token);
  if (!user) return unavailable();
  return user;
}

}  // namespace vemra::pg
