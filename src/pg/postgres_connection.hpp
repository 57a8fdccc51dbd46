#pragma once
// One connection to PostgreSQL through libpq. A connection is used by one thread at a time
// (libpq connections are not safe for concurrent use); the database store gives each of its
// threads its own. Queries take their values only as parameters, never pasted into the SQL text.
// Error texts name what failed and never hold the connection string or its password; every
// error of a connection or a query is ErrorKind::Unavailable, an outage rather than a refusal.

#include <libpq-fe.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace vemra::pg {

// A query parameter in text form, or SQL null.
struct Param {
  Param(std::string_view v) : value(v) {}
  Param(const std::string& v) : value(v) {}
  Param(const char* v) : value(std::string_view(v)) {}
  Param(std::nullopt_t) {}
  std::optional<std::string_view> value;
};

// The rows a query returned, each value in libpq's text form.
class Rows {
 public:
  explicit Rows(PGresult* result) : result_(result, PQclear) {}
  int count() const { return PQntuples(result_.get()); }
  bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string_view text(int row, int column) const {
    return {PQgetvalue(result_.get(), row, column),
            static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
  }
  // A bigint or integer column that holds no negative values; 0 for anything else.
  std::uint64_t unsignedNumber(int row, int column) const {
    const std::string_view t = text(row, column);
    std::uint64_t v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
  }

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

struct Notification {
  std::string channel;
  std::string payload;
};

enum class Isolation { ReadCommitted, RepeatableRead };

class Connection {
 public:
  // Connects with `target`, a libpq connection URI ("postgresql://...") or key/value string,
  // handed to libpq as it is. Blocks until the connection is made or has failed. With
  // `answerWithin`, a server that does not answer holds no thread beyond it: connecting fails
  // once that long has passed, and so does each later query of the connection, which is then
  // abandoned (closed, and timedOut() from then on).
  static Result<Connection> open(const std::string& target,
                                 std::optional<std::chrono::milliseconds> answerWithin = {});

  // A query with parameters $1, $2, ... in text form.
  Result<Rows> query(const char* sql, std::initializer_list<Param> params = {});
  Result<Rows> query(const char* sql, const std::vector<Param>& params);
  Status execute(const char* sql, std::initializer_list<Param> params = {});
  // Several statements of the program's own text, with no parameters (schema migrations).
  Status executeScript(const char* sql);

  // Runs body inside BEGIN ... COMMIT; rolls back when body or the commit fails and returns
  // that error.
  Status transaction(const std::function<Status()>& body,
                     Isolation isolation = Isolation::ReadCommitted);

  // Whether the connection is still usable; false after the server went away.
  bool healthy() const { return PQstatus(conn_.get()) == CONNECTION_OK; }
  // Whether a query went unanswered within the connection's limit, which closed it.
  bool timedOut() const { return timedOut_; }
  // The same after reading, without blocking, whatever the server sent while the connection was
  // idle: a server that shut down or ended this session has closed it by then.
  bool stillOpen();
  // The socket to wait on for notifications.
  int socket() const { return PQsocket(conn_.get()); }
  // The server process serving this connection (pg_backend_pid()).
  int serverPid() const { return PQbackendPID(conn_.get()); }
  // Reads whatever the server has sent without blocking and returns the notifications received
  // so far; fails when the connection is broken.
  Result<std::vector<Notification>> takeNotifications();

 private:
  using Clock = std::chrono::steady_clock;
  explicit Connection(PGconn* conn) : conn_(conn, PQfinish) {}
  // Drives a connection started without blocking until it is made, failed, or the limit passed.
  Status finishConnect(std::chrono::milliseconds limit);
  // Waits until the socket is ready for `events`; false when the deadline passed first.
  bool awaitSocket(short events, Clock::time_point deadline) const;
  // The connection's latest error as our text: "postgres: <reason>", password blanked.
  Error lastError(std::string_view message) const;
  Result<Rows> run(const char* sql, std::span<const Param> params);
  // The result of the query just sent (`sent`: whether sending worked): the first failed one
  // of its statements, else the last; an error when it failed or was not answered in time.
  Result<Rows> awaitResult(bool sent);

  std::unique_ptr<PGconn, void (*)(PGconn*)> conn_;
  std::optional<std::chrono::milliseconds> answerWithin_;
  bool timedOut_ = false;
};

// Where a connection string points, for the log: "host H port P database D". Values it leaves
// out are libpq's defaults (environment variables included). Never holds the user's password.
// Fails with a fixed text, quoting nothing of the string, when libpq cannot read it.
Result<std::string> describeTarget(const std::string& target);

}  // namespace vemra::pg
