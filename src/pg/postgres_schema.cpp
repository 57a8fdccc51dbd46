#include "pg/postgres_schema.hpp"

#include <array>
#include <string>

namespace vemra::pg {
namespace {

// Articles keep their content-file form as one JSON text: the store's own encoder and reader
// then stand on both sides, so every field, time offset and badge list comes back byte for byte
// (a timestamptz column would drop the offset a time was written with). Only what SQL itself
// needs is a column of its own.
constexpr const char* kInitialSchema = R"sql(
-- The category list in its order, with display names, as the store was filled.
CREATE TABLE categories (
  position integer PRIMARY KEY,
  slug text NOT NULL UNIQUE,
  name text NOT NULL
);

-- The badges the filled articles carried: listed even after every article dropped them.
CREATE TABLE known_badges (
  name text PRIMARY KEY
);

-- One row per article. `record` is its content-file form, compact; `slug` is the lookup key, null
-- when the stored slug fails the slug rule (such an article can be neither fetched nor updated).
-- A content file may hold one slug twice, so the key is not unique.
CREATE TABLE articles (
  id bigint PRIMARY KEY,
  slug text,
  record text NOT NULL
);
CREATE INDEX articles_by_slug ON articles (slug);

-- The revision history in commit order. Writers take the revisions advisory lock before
-- drawing a sequence number and hold it to their commit, so numbers become visible in
-- ascending order and a reader that has seen N has seen everything below N.
-- `created_at` is the RFC 3339 text as the history holds it; `slug` is null for revisions taken
-- over from a content file, whose content ids may since belong to other articles.
CREATE TABLE revisions (
  seq bigserial PRIMARY KEY,
  content_id bigint NOT NULL,
  slug text,
  operation text NOT NULL,
  created_at text NOT NULL,
  snapshot text NOT NULL,
  committed_at timestamptz NOT NULL DEFAULT now()
);

-- Demo sign-in sessions, shared by every instance; only the token's SHA-256 (hex) is kept.
CREATE TABLE demo_sessions (
  token_sha256 text PRIMARY KEY,
  username text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
)sql";

// Each revision also keeps the article's stored form after it, so that a follower rebuilds the
// article exactly (author and publication time included, which the snapshot does not hold). Null
// for history taken over from a content file, which no follower applies.
constexpr const char* kRevisionRecords = R"sql(
ALTER TABLE revisions ADD COLUMN record text;
)sql";

// Demo sessions end: each row carries the end its sign-in gave it and its place in sign-in order,
// by which the oldest beyond the most that may live are removed. Sessions from before had no end:
// they end a day after they began, as a sign-in's does unless configured otherwise.
constexpr const char* kSessionEnds = R"sql(
ALTER TABLE demo_sessions ADD COLUMN expires_at timestamptz;
UPDATE demo_sessions SET expires_at = created_at + interval '24 hours';
ALTER TABLE demo_sessions ALTER COLUMN expires_at SET NOT NULL;
ALTER TABLE demo_sessions ADD COLUMN seq bigserial;
CREATE UNIQUE INDEX demo_sessions_by_seq ON demo_sessions (seq);
CREATE INDEX demo_sessions_by_end ON demo_sessions (expires_at);
)sql";

// Who made each revision: the actor's name, empty for history from before and for writes without
// identity.
constexpr const char* kRevisionActors = R"sql(
ALTER TABLE revisions ADD COLUMN actor text NOT NULL DEFAULT '';
)sql";

// A purge finds a slug's revisions, and a restore its newest one, without reading them all.
constexpr const char* kRevisionsBySlug = R"sql(
CREATE INDEX revisions_by_slug ON revisions (slug, seq);
)sql";

// The articles' images, by their media name ("<sha256>.<ext>"), so that every instance serves
// every one; written once, never changed.
constexpr const char* kMedia = R"sql(
CREATE TABLE media (
  name text PRIMARY KEY,
  type text NOT NULL,
  size bigint NOT NULL,
  bytes bytea NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
)sql";

constexpr std::array kMigrations{
    Migration{1, "articles, revisions and demo sessions", kInitialSchema},
    Migration{2, "article records in revisions", kRevisionRecords},
    Migration{3, "demo sessions end", kSessionEnds},
    Migration{4, "revision actors", kRevisionActors},
    Migration{5, "revisions by slug", kRevisionsBySlug},
    Migration{6, "media", kMedia},
};

Error migrationError(const Migration& m, const Error& e) {
  return Error{"migration " + std::to_string(m.version) + " (" + std::string(m.name) +
               "): " + e.message};
}

Status applyOne(Connection& conn, const Migration& m) {
  const std::string version = std::to_string(m.version);
  return conn.transaction([&]() -> Status {
    auto done = conn.query("SELECT 1 FROM schema_migrations WHERE version = $1", {version});
    if (!done) return std::unexpected(done.error());
    if (done->count() > 0) return {};
    if (auto s = conn.executeScript(m.sql); !s) return s;
    return conn.execute("INSERT INTO schema_migrations (version, name) VALUES ($1, $2)",
                        {version, m.name});
  });
}

Status applyPending(Connection& conn, std::span<const Migration> list) {
  if (auto s = conn.executeScript("CREATE TABLE IF NOT EXISTS schema_migrations ("
                                  " version integer PRIMARY KEY,"
                                  " name text NOT NULL,"
                                  " applied_at timestamptz NOT NULL DEFAULT now())");
      !s) {
    return s;
  }
  for (const Migration& m : list) {
    if (auto s = applyOne(conn, m); !s) return std::unexpected(migrationError(m, s.error()));
  }
  return {};
}

}  // namespace

std::span<const Migration> storeMigrations() { return kMigrations; }

Status migrate(Connection& conn, std::span<const Migration> list) {
  const std::string lockClass = std::to_string(kLockClass);
  const std::string key = std::to_string(static_cast<int>(LockKey::Migrations));
  // A session lock, so that it spans the migrations' separate transactions; the server drops it
  // by itself should this connection die half-way.
  if (auto s = conn.execute("SELECT pg_advisory_lock($1, $2)", {lockClass, key}); !s) return s;
  Status applied = applyPending(conn, list);
  Status unlocked = conn.execute("SELECT pg_advisory_unlock($1, $2)", {lockClass, key});
  return applied ? unlocked : applied;
}

}  // namespace vemra::pg
