#include "service/postgres_connection.hpp"

#include <poll.h>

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

}  // namespace

Result<Connection> Connection::open(const std::string& target) {
  if (!parseTarget(target)) return fail(std::string(kUnreadableTarget));
  // A server that does not answer must not hold a thread for ever: a timeout unless the target
  // sets its own (the target's keywords come later and win).
  const char* const keywords[] = {"connect_timeout", "dbname", nullptr};
  const char* const values[] = {"10", target.c_str(), nullptr};
  Connection c(PQconnectdbParams(keywords, values, /*expand_dbname=*/1));
  if (!c.conn_) return fail("postgres: out of memory");
  if (!c.healthy()) return std::unexpected(c.lastError("connect"));
  // libpq prints the server's notices and warnings on standard error, which is the process log;
  // whatever matters in them reaches us as an error as well.
  PQsetNoticeProcessor(c.conn_.get(), [](void*, const char*) {}, nullptr);
  return c;
}

Error Connection::lastError(std::string_view what) const {
  std::string text = "postgres: " + std::string(what) + ": " +
                     oneLine(PQerrorMessage(conn_.get()));
  blankOut(text, PQpass(conn_.get()));
  return Error{std::move(text)};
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
      return fail("postgres: a query value holds a NUL byte");
    }
    values.push_back(copies.emplace_back(*p.value).c_str());
  }
  return checked(PQexecParams(conn_.get(), sql, static_cast<int>(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0));
}

Result<Rows> Connection::checked(PGresult* result) const {
  const ExecStatusType status = PQresultStatus(result);
  Rows rows(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    return std::unexpected(lastError("query"));
  }
  return rows;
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
  // PQexec returns the result of the last statement, or of the first one that failed.
  auto rows = checked(PQexec(conn_.get(), sql));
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
