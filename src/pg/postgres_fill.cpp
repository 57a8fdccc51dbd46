/*
 * Moves the store's whole state into and out of its PostgreSQL tables. fillOnce takes a lock,
 * checks that no article exists and then has writeState insert categories, badges, articles and
 * history through insertInBatches, all in one transaction. loadState reads the state back, the
 * articles through readArticles, together with the highest revision number, from which a
 * RevisionGate can start. Articles travel as the text that encodeRecord makes and decodeRecord
 * reads. Errors come back as values, so a step runs only after the one before it succeeded.
 */
#include "pg/postgres_fill.hpp"

#include <algorithm>

#include "json/json_writer.hpp"
#include "pg/postgres_records.hpp"
#include "pg/postgres_schema.hpp"

namespace vemra::pg {
namespace {

// Rows travel as one JSON array per statement, unpacked by the server: a few round trips for a
// long history, and still only parameters.
constexpr std::size_t kRowsPerStatement = 500;

constexpr std::string_view kUnencodableTime =
    "postgres: fill: a time cannot be written as RFC 3339";

// Sends rows[from, to) as a JSON array built by encodeRow(writer, row) to `sql`, whose $1 is it.
template <class Row, class EncodeRow>
Status insertInBatches(Connection& conn, const char* sql, std::span<const Row> rows,
                       EncodeRow encodeRow) {
  // With 1,200 rows the batches start at 0, 500 and 1000, and the last takes min(500, 200) = 200
  // rows. Without rows no statement is sent and the result is success.
  for (std::size_t from = 0; from < rows.size(); from += kRowsPerStatement) {
    std::string batch;
    json::Writer w(batch);
    w.beginArray();
    for (const Row& row : rows.subspan(from, std::min(kRowsPerStatement, rows.size() - from))) {
      w.beginArray();
      // A refused row ends the call before its batch is sent. Batches sent earlier are undone only
      // by the caller's transaction.
      if (!encodeRow(w, row)) return fail(std::string(kUnencodableTime));
      w.endArray();
    }
    w.endArray();
    // Checked once the array is closed, so a batch that the writer could not finish never reaches
    // the server.
    if (!w.ok()) return fail(std::string(kUnencodableTime));
    if (auto s = conn.execute(sql, {batch}); !s) return s;
  }
  return {};
}

// The inserts run in turn, each only while `s` still holds success, so the first error skips the
// rest and is what the caller gets. Call it inside a transaction: nothing here removes the rows
// written before a failure.
Status writeState(Connection& conn, const StoreState& state,
                  std::span<const content::ContentRevision> history) {
  auto s = insertInBatches(
      conn,
      "INSERT INTO categories (position, slug, name)"
      " SELECT n, e->>0, e->>1 FROM json_array_elements($1::json) WITH ORDINALITY AS x(e, n)",
      std::span<const content::Category>(state.categories),
      [](json::Writer& w, const content::Category& c) {
        w.string(c.slug);
        w.string(c.name);
        return true;
      });
  if (s) {
    s = insertInBatches(conn,
                        "INSERT INTO known_badges (name)"
                        " SELECT e->>0 FROM json_array_elements($1::json) AS e",
                        std::span<const std::string>(state.badges),
                        [](json::Writer& w, const std::string& badge) {
                          w.string(badge);
                          return true;
                        });
  }
  if (s) {
    s = insertInBatches(
        conn,
        "INSERT INTO articles (id, slug, record)"
        " SELECT (e->>0)::bigint, e->>1, e->>2 FROM json_array_elements($1::json) AS e",
        std::span<const content::Content>(state.articles),
        [](json::Writer& w, const content::Content& c) {
          // An article that cannot be encoded gives an empty record, which the return below turns
          // into a failure of the whole batch; the fields already written for the row are dropped
          // with it.
          const std::string record = encodeRecord(c);
          w.unsignedInteger(c.id);
          // Only a slug that can be asked for is a lookup key.
          if (content::validSlug(c.slug)) {
            w.string(c.slug);
          } else {
            // A JSON null comes out of ->> as SQL NULL, so the row has no lookup key, whereas an
            // empty string would be stored as one.
            w.null();
          }
          w.string(record);
          return !record.empty();
        });
  }
  if (s) {
    // ORDER BY n inserts the rows in the order of `history`, so the seq that the table draws rises
    // from the oldest to the newest. The slug and record columns are not listed and stay null,
    // which revisionsSince reads as empty strings.
    s = insertInBatches(conn,
                        "INSERT INTO revisions (content_id, operation, created_at, snapshot, actor)"
                        " SELECT (e->>0)::bigint, e->>1, e->>2, e->>3, e->>4"
                        " FROM json_array_elements($1::json) WITH ORDINALITY AS x(e, n) ORDER BY n",
                        history, [](json::Writer& w, const content::ContentRevision& r) {
                          std::string createdAt;
                          if (!appendRfc3339(createdAt, r.createdAt)) return false;
                          w.unsignedInteger(r.contentId);
                          w.string(r.operation);
                          w.string(createdAt);
                          w.string(r.snapshot);
                          w.string(r.actor);
                          return true;
                        });
  }
  return s;
}

Result<std::vector<content::Content>> readArticles(Connection& conn) {
  auto rows = conn.query("SELECT id, record FROM articles ORDER BY id");
  if (!rows) return std::unexpected(rows.error());
  std::vector<content::Content> articles;
  articles.reserve(static_cast<std::size_t>(rows->count()));
  for (int i = 0; i < rows->count(); ++i) {
    // The number comes from the id column, not from the record. One record that does not decode
    // fails the whole read instead of leaving an article out.
    auto c = decodeRecord(rows->text(i, 1), rows->unsignedNumber(i, 0));
    if (!c) return std::unexpected(c.error());
    articles.push_back(std::move(*c));
  }
  return articles;
}

}  // namespace

Result<bool> fillOnce(Connection& conn, const StoreState& state,
                      std::span<const content::ContentRevision> history) {
  bool filled = false;
  auto s = conn.transaction([&]() -> Status {
    // Held to the end of the transaction: a second starter waits here, then finds the articles.
    if (auto locked = conn.execute(
            "SELECT pg_advisory_xact_lock($1, $2)",
            {std::to_string(kLockClass), std::to_string(static_cast<int>(LockKey::Fill))});
        !locked) {
      return locked;
    }
    // Asked only once the lock is held: asked before it, two starters could both see no articles
    // and both insert.
    auto any = conn.query("SELECT EXISTS (SELECT 1 FROM articles)");
    if (!any) return std::unexpected(any.error());
    if (any->text(0, 0) == "t") return {};
    if (auto written = writeState(conn, state, history); !written) return written;
    // Set after the last insert succeeded. If the transaction itself still fails, the error is
    // returned below and this value goes unused.
    filled = true;
    return {};
  });
  if (!s) return std::unexpected(s.error());
  return filled;
}

Result<LoadedState> loadState(Connection& conn) {
  LoadedState loaded;
  // One snapshot for every table, so that the articles are exactly those after `sequence`.
  auto s = conn.transaction(
      [&]() -> Status {
        auto categories =
            conn.query("SELECT position, slug, name FROM categories ORDER BY position");
        if (!categories) return std::unexpected(categories.error());
        for (int i = 0; i < categories->count(); ++i) {
          loaded.state.categories.push_back({categories->unsignedNumber(i, 0),
                                             std::string(categories->text(i, 1)),
                                             std::string(categories->text(i, 2))});
        }
        // The C collation compares bytes, so the order is the same whatever the database's locale.
        auto badges = conn.query("SELECT name FROM known_badges ORDER BY name COLLATE \"C\"");
        if (!badges) return std::unexpected(badges.error());
        for (int i = 0; i < badges->count(); ++i) {
          loaded.state.badges.emplace_back(badges->text(i, 0));
        }
        auto articles = readArticles(conn);
        if (!articles) return std::unexpected(articles.error());
        loaded.state.articles = std::move(*articles);
        // If revision 42 could commit between reading the articles and this query, they would lack
        // it while the sequence said 42, and a gate starting there would drop it as already
        // applied. A table without revisions gives 0 rather than null.
        auto newest = conn.query("SELECT coalesce(max(seq), 0) FROM revisions");
        if (!newest) return std::unexpected(newest.error());
        loaded.sequence = newest->unsignedNumber(0, 0);
        return {};
      },
      Isolation::RepeatableRead);
  if (!s) return std::unexpected(s.error());
  return loaded;
}

}  // namespace vemra::pg
