#include "pg/postgres_connection.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <span>

namespace vemra::pg {
namespace {

// libpq's own parse errors quote the part of the string they stumbled on, which may be the
// password: say only that it could not be read.
constexpr std::string_view kUnreadableTarget = "postgres: the connection string cannot be read";

void blankOut(std::string& text, const char* secret) {
  if (secret == nullptr || *secret == '\0') return;
  const std::string_view s(secret);
  for (auto at = text.find(s); at != std::string::npos; at = text.find(s, at)) {
    text.replace(at, s.size(), "***");
  }
}

// libpq's messages run over several lines (a hint indented by a tab); a log line is one line.
std::string oneLine(std::string_view message) {
  std::string out;
  for (char c : message) {
    if (c == '\n' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

using Options = std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)>;

Options parseTarget(const std::string& target) {
  char* parseError = nullptr;
  Options options(PQconninfoParse(target.c_str(), &parseError), PQconninfoFree);
  if (parseError != nullptr) PQfreemem(parseError);
  return options;
}

std::string noAnswer(std::string_view what, std::chrono::milliseconds limit) {
  return "postgres: " + std::string(what) + ": no answer within " + std::to_string(limit.count()) +
         " ms";
}

}  // namespace

Result<Connection> Connection::open(const std::string& target,
                                    std::optional<std::chrono::milliseconds> answerWithin) {
  if (!parseTarget(target)) return fail(std::string(kUnreadableTarget));
  // A server that does not answer must not hold a thread for ever: a timeout unless the target
  // sets its own (the target's keywords come later and win). A connection with a limit of its
  // own is made without blocking, since libpq counts its timeout only in whole seconds.
  const char* const keywords[] = {"connect_timeout", "dbname", nullptr};
  const char* const values[] = {"10", target.c_str(), nullptr};
  Connection c(answerWithin ? PQconnectStartParams(keywords, values, /*expand_dbname=*/1)
                            : PQconnectdbParams(keywords, values, /*expand_dbname=*/1));
  if (!c.conn_) return fail(ErrorKind::Unavailable, "postgres: out of memory");
  if (answerWithin) {
    if (auto made = c.finishConnect(*answerWithin); !made) return std::unexpected(made.error());
    c.answerWithin_ = answerWithin;
  } else if (!c.healthy()) {
    return std::unexpected(c.lastError("connect"));
  }
  // libpq prints the server's notices and warnings on standard error, which is the process log;
  // whatever matters in them reaches us as an error as well.
  PQsetNoticeProcessor(
      c.conn_.get(), [](void*, const char*) {}, nullptr);
  return c;
}

Status Connection::finishConnect(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // libpq's protocol for a connection started without blocking: wait for whatever the last
  // step asked, starting as if it had asked to write.
  for (PostgresPollingStatusType step = PGRES_POLLING_WRITING;;) {
    if (PQstatus(conn_.get()) == CONNECTION_BAD || step == PGRES_POLLING_FAILED) {
      return std::unexpected(lastError("connect"));
    }
    if (step == PGRES_POLLING_OK) return {};
    if (!awaitSocket(step == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
      return fail(ErrorKind::Unavailable, noAnswer("connect", limit));
    }
    step = PQconnectPoll(conn_.get());
  }
}

bool Connection::awaitSocket(short events, Clock::time_point deadline) const {
  pollfd ready{PQsocket(conn_.get()), events, 0};
  for (;;) {
    int timeout = -1;  // no deadline
    if (deadline != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
    }
    const int n = poll(&ready, 1, timeout);
    if (n == 0) return false;
    // Ready, or an error that libpq reads and reports itself.
    if (n > 0 || errno != EINTR) return true;
  }
}

Error Connection::lastError(std::string_view what) const {
  std::string text = "postgres: " + std::string(what) + ": " + oneLine(PQerrorMessage(conn_.get()));
  blankOut(text, PQpass(conn_.get()));
  return Error{std::move(text), ErrorKind::Unavailable};
}

Result<Rows> Connection::run(const char* sql, std::span<const Param> params) {
  // libpq reads text parameters as C strings, so each needs its own terminated copy.
  std::vector<std::string> copies;
  copies.reserve(params.size());
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const Param& p : params) {
    if (!p.value) {
      values.push_back(nullptr);
      continue;
    }
    if (p.value->find('\0') != std::string_view::npos) {
      return fail(ErrorKind::Unavailable, "postgres: a query value holds a NUL byte");
    }
    values.push_back(copies.emplace_back(*p.value).c_str());
  }
  return awaitResult(PQsendQueryParams(conn_.get(), sql, static_cast<int>(values.size()), nullptr,
                                       values.data(), nullptr, nullptr, 0) == 1);
}

Result<Rows> Connection::awaitResult(bool sent) {
  if (!sent) return std::unexpected(lastError("query"));
  const auto deadline = answerWithin_ ? Clock::now() + *answerWithin_ : Clock::time_point::max();
  // As PQexec does: the last result, which is the failed one when a statement failed, since the
  // server runs none after it.
  std::optional<Rows> last;
  ExecStatusType status = PGRES_FATAL_ERROR;
  for (;;) {
    while (PQisBusy(conn_.get()) == 1) {
      if (!awaitSocket(POLLIN, deadline)) {
        // The query's answer may never come: the connection is given up, without waiting for
        // its farewell to be sent either.
        timedOut_ = true;
        PQsetnonblocking(conn_.get(), 1);
        conn_.reset();
        return fail(ErrorKind::Unavailable, noAnswer("query", *answerWithin_));
      }
      if (PQconsumeInput(conn_.get()) == 0) return std::unexpected(lastError("query"));
    }
    PGresult* result = PQgetResult(conn_.get());
    if (result == nullptr) break;
    status = PQresultStatus(result);
    last.emplace(result);
  }
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    return std::unexpected(lastError("query"));
  }
  return std::move(*last);
}

Result<Rows> Connection::query(const char* sql, std::initializer_list<Param> params) {
  return run(sql, std::span(params.begin(), params.size()));
}

Result<Rows> Connection::query(const char* sql, const std::vector<Param>& params) {
  return run(sql, params);
}

Status Connection::execute(const char* sql, std::initializer_list<Param> params) {
  auto rows = query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  return {};
}

Status Connection::executeScript(const char* sql) {
  auto rows = awaitResult(PQsendQuery(conn_.get(), sql) == 1);
  if (!rows) return std::unexpected(rows.error());
  return {};
}

Status Connection::transaction(const std::function<Status()>& body, Isolation isolation) {
  const char* begin =
      isolation == Isolation::RepeatableRead ? "BEGIN ISOLATION LEVEL REPEATABLE READ" : "BEGIN";
  if (auto s = execute(begin); !s) return s;
  Status s = body();
  if (s) s = execute("COMMIT");
  // A failed commit has ended the transaction already; the rollback is then a harmless warning.
  if (!s) (void)execute("ROLLBACK");
  return s;
}

bool Connection::stillOpen() {
  // A closed session shows its end only after its last message (the server's farewell), so read
  // while anything is waiting.
  pollfd waiting{PQsocket(conn_.get()), POLLIN, 0};
  while (healthy() && poll(&waiting, 1, 0) > 0) {
    if (PQconsumeInput(conn_.get()) == 0) return false;
  }
  return healthy();
}

Result<std::vector<Notification>> Connection::takeNotifications() {
  if (PQconsumeInput(conn_.get()) == 0) return std::unexpected(lastError("read notifications"));
  std::vector<Notification> out;
  while (PGnotify* n = PQnotifies(conn_.get())) {
    out.push_back({n->relname, n->extra});
    PQfreemem(n);
  }
  return out;
}

Result<std::string> describeTarget(const std::string& target) {
  Options options = parseTarget(target);
  if (!options) return fail(std::string(kUnreadableTarget));
  Options defaults(PQconndefaults(), PQconninfoFree);
  auto value = [&](std::string_view key) -> std::string {
    for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
      if (key == o->keyword && o->val != nullptr && *o->val != '\0') return o->val;
    }
    for (const PQconninfoOption* o = defaults.get(); o && o->keyword != nullptr; ++o) {
      if (key == o->keyword && o->val != nullptr && *o->val != '\0') return o->val;
    }
    return {};
  };
  std::string host = value("host");
  if (host.empty()) host = value("hostaddr");
  std::string database = value("dbname");
  if (database.empty()) database = value("user");
  return "host " + (host.empty() ? std::string("(local socket)") : host) + " port " +
         value("port") + " database " + database;
}

}  // namespace vemra::pg
