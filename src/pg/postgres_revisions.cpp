/*
 * Appends to and reads from the revisions table, the sequence that followers replay.
 * appendRevision takes the lock through lockRevisions, then inserts and notifies in a single
 * statement. revisionsSince pages through the rows by sequence number, the caller passing the last
 * one it has applied.
 */
#include "pg/postgres_revisions.hpp"

#include "pg/postgres_schema.hpp"

namespace vemra::pg {

Status lockRevisions(Connection& conn) {
  // The lock ends with the transaction, so there is no unlock; outside a transaction it would be
  // released as soon as this statement finished.
  return conn.execute(
      "SELECT pg_advisory_xact_lock($1, $2)",
      {std::to_string(kLockClass), std::to_string(static_cast<int>(LockKey::Revisions))});
}

Result<std::uint64_t> appendRevision(Connection& conn, const content::ContentRevision& revision,
                                     const std::string& slug, const std::string& record) {
  std::string createdAt;
  // Encoded before the lock is taken, so a time that cannot be written holds up no other writer.
  if (!appendRfc3339(createdAt, revision.createdAt)) {
    return fail(ErrorKind::Unavailable, "postgres: a revision time cannot be written as RFC 3339");
  }
  if (auto locked = lockRevisions(conn); !locked) return std::unexpected(locked.error());
  auto rows = conn.query(
      "WITH added AS ("
      " INSERT INTO revisions (content_id, slug, operation, created_at, snapshot, record, actor)"
      " VALUES ($1::bigint, $2, $3, $4, $5, $6, $8) RETURNING seq)"
      " SELECT seq, pg_notify($7, seq::text) FROM added",
      {std::to_string(revision.contentId), slug, revision.operation, createdAt, revision.snapshot,
       record, kRevisionChannel, revision.actor});
  if (!rows) return std::unexpected(rows.error());
  return rows->unsignedNumber(0, 0);
}

Result<std::vector<StoredRevision>> revisionsSince(Connection& conn, std::uint64_t sequence,
                                                   std::size_t limit) {
  // Numbers can have gaps, since a rolled-back insert does not return the one it drew; callers
  // must not expect sequence + 1 to exist.
  auto rows = conn.query(
      "SELECT seq, content_id, operation, created_at, snapshot, coalesce(record, ''), actor,"
      " coalesce(slug, '')"
      " FROM revisions"
      " WHERE seq > $1::bigint ORDER BY seq LIMIT $2::bigint",
      {std::to_string(sequence), std::to_string(limit)});
  if (!rows) return std::unexpected(rows.error());
  std::vector<StoredRevision> out;
  out.reserve(static_cast<std::size_t>(rows->count()));
  for (int i = 0; i < rows->count(); ++i) {
    auto createdAt = parseRfc3339(rows->text(i, 3));
    if (!createdAt) {
      // One unreadable time fails the whole batch, so RevisionFollower::catchUp delivers none of
      // it and the gate's position stays where it was.
      return fail(ErrorKind::Unavailable, "postgres: revision " + std::string(rows->text(i, 0)) +
                                              " holds a time that does not read");
    }
    out.push_back({rows->unsignedNumber(i, 0),
                   {rows->unsignedNumber(i, 1), std::string(rows->text(i, 2)), *createdAt,
                    std::string(rows->text(i, 4)), std::string(rows->text(i, 6))},
                   std::string(rows->text(i, 5)),
                   std::string(rows->text(i, 7))});
  }
  return out;
}

}  // namespace vemra::pg
