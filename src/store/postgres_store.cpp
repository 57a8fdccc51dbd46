/*
 * Keeps articles in PostgreSQL and answers from a copy in memory that follows the database's
 * revisions. create, update, remove and restore hand a plan and a write to change(), which runs
 * them through transact(); purge gives transact() its own work. No write touches the published
 * state itself: after the commit catchUpTo() reads the new revisions and hands them to the gate,
 * whose callback is apply(), the one place that moves the state on. A row and its revision
 * therefore have to be written in the same transaction, since memory learns of a change from the
 * revision alone.
 */
#include "store/postgres_store.hpp"

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "content/content_json.hpp"
#include "content/content_origin.hpp"
#include "content/content_query.hpp"
#include "content/content_rules.hpp"
#include "metrics/store_metrics.hpp"
#include "pg/postgres_fill.hpp"
#include "pg/postgres_records.hpp"
#include "pg/postgres_revisions.hpp"
#include "pg/postgres_schema.hpp"

namespace vemra::store {
namespace {

using namespace std::chrono_literals;

// The whole text a caller gets for a database error. The cause stays on this side, see
// unavailable().
constexpr std::string_view kUnavailable = "store unavailable";
// Update connections: more editors than this at once queue for one.
constexpr std::size_t kUpdateConnections = 8;
// Revisions asked for in one read of catchUpTo(); a gap of 2500 takes three rounds.
constexpr std::size_t kCatchUpBatch = 1000;
constexpr auto kConnectRetry = 500ms;

// Connects, retrying until `wait` has passed.
Result<pg::Connection> connectWithin(const std::string& target, std::chrono::milliseconds wait) {
  // A steady clock, so that setting the system time neither shortens nor lengthens the wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    auto conn = pg::Connection::open(target);
    // Gives up once the next attempt would start after the deadline, instead of sleeping first and
    // failing then. With a wait of 1200 ms and attempts that fail at once, it tries at 0, 500 and
    // 1000 ms and returns the last error, as 1500 is past 1200. One attempt is made even with a
    // wait of zero, and the time is checked only between attempts.
    if (conn || std::chrono::steady_clock::now() + kConnectRetry > deadline) return conn;
    std::this_thread::sleep_for(kConnectRetry);
  }
}

// The way back from storeStateOf(): rebuilds the in-memory state from the tables' form. It takes
// `stored` by value because it moves the names, badges and articles out of it.
std::shared_ptr<const content::ContentState> stateOf(pg::StoreState stored) {
  auto tables = std::make_shared<content::ContentTables>();
  for (content::Category& c : stored.categories) {
    // The slug is copied into the order before the next line moves it into the map; the other way
    // round the order would get a moved-from string.
    tables->categoryOrder.push_back(c.slug);
    tables->categories.emplace(std::move(c.slug), std::move(c.name));
  }
  tables->knownBadges = std::move(stored.badges);
  return content::orderedState(std::move(tables), std::move(stored.articles));
}

// The first article in store order among rows (id, record), or null.
Result<std::optional<content::Content>> firstInStoreOrder(const pg::Rows& rows) {
  std::optional<content::Content> first;
  for (int i = 0; i < rows.count(); ++i) {
    // The id comes from its own column and is handed to the decoder beside the record. One
    // unreadable record fails the whole lookup, so a change is never planned on a different
    // article that merely happened to be readable.
    auto c = pg::decodeRecord(rows.text(i, 1), rows.unsignedNumber(i, 0));
    if (!c) return std::unexpected(c.error());
    if (!first || content::storeOrderBefore(*c, *first)) first = std::move(*c);
  }
  // No rows leave this empty, which is an answer and not an error: the plans receive it as a null
  // article.
  return first;
}

// The current article with `slug`, its rows locked to the end of the transaction, or null.
Result<std::optional<content::Content>> lockedArticle(pg::Connection& conn,
                                                      const std::string& slug) {
  // Every row with the slug, so that the first in store order is chosen among current ones.
  auto rows =
      conn.query("SELECT id, record FROM articles WHERE slug = $1 ORDER BY id FOR UPDATE", {slug});
  // FOR UPDATE makes a second change of the same slug wait here until the first has ended, and
  // ORDER BY id lets both lock the rows in the same order, so that neither holds a row the other
  // needs first.
  if (!rows) return std::unexpected(rows.error());
  return firstInStoreOrder(*rows);
}

// One past every id an article ever had, retired ones included. Expects the revision lock held.
// Reads the whole revision table, which only a creation pays for.
Result<std::uint64_t> nextArticleID(pg::Connection& conn) {
  // The revisions are asked too because a deleted article has no row any more but its id is still
  // in the history. With 7 as the highest id in articles and 9 in revisions the answer is 10; two
  // empty tables count as 0 and give 1.
  auto rows = conn.query(
      "SELECT greatest((SELECT coalesce(max(id), 0) FROM articles),"
      " (SELECT coalesce(max(content_id), 0) FROM revisions)) + 1");
  if (!rows) return std::unexpected(rows.error());
  return rows->unsignedNumber(0, 0);
}

// Writes the planned article with `statement` (id, slug, record) and appends its revision; the
// revision's sequence number.
Result<std::uint64_t> writtenArticle(pg::Connection& conn, const char* statement,
                                     const content::Planned& planned) {
  const content::Content& article = planned.article;
  // Encoded once and used for both the row and the revision, so an instance that applies the
  // revision gets the same article as one that loads the row.
  const std::string record = pg::encodeRecord(article);
  // Each statement passed in has to number its parameters in this order: $1 the id as text, $2 the
  // slug, $3 the record. A failed write returns before a revision is appended.
  if (auto written = conn.execute(statement, {std::to_string(article.id), article.slug, record});
      !written) {
    return std::unexpected(written.error());
  }
  return pg::appendRevision(conn, planned.revision, article.slug, record);
}

// What the slug's newest revision says, or none without a history.
Result<std::optional<content::LastRevision>> lastRevision(pg::Connection& conn,
                                                          const std::string& slug) {
  // Tombstones are left out because they carry no snapshot to bring back. A slug whose only
  // revision is a tombstone thus has no history here.
  auto rows = conn.query(
      "SELECT operation, snapshot FROM revisions WHERE slug = $1 AND operation <> $2"
      " ORDER BY seq DESC LIMIT 1",
      {slug, std::string(content::kPurged)});
  if (!rows) return std::unexpected(rows.error());
  if (rows->count() == 0) return std::nullopt;
  auto article = content::decodeSnapshot(rows->text(0, 1));
  // Not the same as having no history: the Unavailable kind ends the restore as a database error,
  // where an empty answer would let it go on as if the slug had never been used.
  if (!article) return fail(ErrorKind::Unavailable, "postgres: a revision snapshot is unreadable");
  return content::LastRevision{std::string(rows->text(0, 0)), std::move(*article)};
}

// The sequence numbers, comma-separated, of the revisions taken over from a content file (they have
// no slug of their own) whose snapshot is of the article `slug`; empty when none is.
Result<std::string> fileRevisionsOf(pg::Connection& conn, const std::string& slug) {
  // The slug's text is in every such snapshot; the snapshot itself decides.
  auto rows = conn.query(
      "SELECT seq, snapshot FROM revisions WHERE slug IS NULL AND strpos(snapshot, $1) > 0",
      {slug});
  if (!rows) return std::unexpected(rows.error());
  std::string sequences;
  for (int i = 0; i < rows->count(); ++i) {
    const auto article = content::decodeSnapshot(rows->text(i, 1));
    // The text search finds too much: for the slug "tea" it also returns a snapshot of
    // "green-tea". Only an equal decoded slug counts.
    if (!article || article->slug != slug) continue;
    // Sequence numbers 4 and 9 become "4,9", which purge() puts in braces to make the array
    // literal {4,9}. An empty text becomes {}, an array that matches no row.
    if (!sequences.empty()) sequences += ',';
    sequences += rows->text(i, 0);
  }
  return sequences;
}

// The revisions up to `sequence`, in sequence order.
Result<std::vector<content::ContentRevision>> historyUpTo(pg::Connection& conn,
                                                          std::uint64_t sequence) {
  // Another instance may have committed since the state was loaded. Such revisions are filtered
  // out below, because the gate starts at `sequence` and delivers them later; kept here, they
  // would be in the history twice.
  auto stored = pg::revisionsSince(conn, 0, sequence);
  if (!stored) return std::unexpected(stored.error());
  std::vector<content::ContentRevision> out;
  out.reserve(stored->size());
  for (pg::StoredRevision& r : *stored) {
    // A tombstone is no part of any history: what it purged is gone already.
    if (r.sequence <= sequence && r.revision.operation != content::kPurged) {
      out.push_back(std::move(r.revision));
    }
  }
  return out;
}

// The state after revision r, which its operation tells: an article added, removed or changed.
Result<std::shared_ptr<const content::ContentState>> applied(const content::ContentState& state,
                                                             const pg::StoredRevision& r) {
  const std::uint64_t id = r.revision.contentId;
  // Goes by the id alone, so a deletion is applied without decoding its record.
  if (r.revision.operation == content::kDeleted) {
    // The error texts here are parts of a sentence that apply() completes, as in "postgres:
    // revision 42 retires no article of this instance; skipped".
    if (!content::holdsArticle(state, id)) return fail("retires no article of this instance");
    return state.without(id);
  }
  auto article = pg::decodeRecord(r.record, id);
  if (!article) return fail("holds no readable article");
  const bool created =
      r.revision.operation == content::kCreated || r.revision.operation == content::kRestored;
  // Both sides equal means a misfit: a created or restored article whose id is already held, or a
  // changed one whose id is not. Letting either through would give the state two articles with one
  // id or change one it does not have.
  if (content::holdsArticle(state, id) == created)
    return fail("does not fit this instance's articles");
  return created ? state.withNewArticle(std::move(*article))
                 : state.withArticle(std::move(*article));
}

}  // namespace

pg::StoreState storeStateOf(const content::ContentState& state) {
  pg::StoreState out{state.categories(), state.tables().knownBadges, {}};
  out.articles.reserve(state.items().size());
  // Copies each article, as the state given is const and may be shared with readers.
  for (const auto& item : state.items()) out.articles.push_back(*item);
  return out;
}

Result<std::shared_ptr<PostgresStore>> openPostgresStore(std::vector<content::Content> seed,
                                                         const std::string& file,
                                                         PostgresStoreOptions options) {
  // `where` is what error messages show in place of the connection string. A target that cannot be
  // described fails here, before any waiting.
  auto where = pg::describeTarget(options.target);
  if (!where) return std::unexpected(where.error());
  auto conn = connectWithin(options.target, options.startWait);
  if (!conn) {
    return fail("postgres: " + *where + " cannot be reached within " +
                std::to_string(options.startWait.count() / 1000) + " s: " + conn.error().message);
  }
  if (auto migrated = pg::migrate(*conn); !migrated) {
    return fail("postgres: " + migrated.error().message);
  }
  // EXISTS gives exactly one row, "t" or "f" as text. The start-up content is looked up only when
  // there are no articles, so a later start does not fail because the file has become unreadable.
  auto any = conn->query("SELECT EXISTS (SELECT 1 FROM articles)");
  if (!any) return std::unexpected(any.error());
  if (any->text(0, 0) != "t") {
    auto origin = content::contentOrigin(std::move(seed), file, realFileSystem());
    if (!origin) return std::unexpected(origin.error());
    auto filled = pg::fillOnce(*conn, storeStateOf(*origin->state), origin->history);
    if (!filled) return std::unexpected(filled.error());
  }
  // Read back from the database even right after a fill, so that a new database and an old one
  // take the same path from here on.
  auto loaded = pg::loadState(*conn);
  if (!loaded) return std::unexpected(loaded.error());
  // Bounded by the sequence number the state was loaded at, which is also where the gate starts:
  // state, history and gate begin at the same position.
  auto history = historyUpTo(*conn, loaded->sequence);
  if (!history) return std::unexpected(history.error());
  // Taken before the history is moved away. It counts the unreadable revisions too, which the
  // index leaves out.
  const std::size_t revisions = history->size();
  return std::shared_ptr<PostgresStore>(
      new PostgresStore(stateOf(std::move(loaded->state)), loaded->sequence,
                        indexedHistory(std::move(*history)), revisions, std::move(options)));
}

PostgresStore::PostgresStore(std::shared_ptr<const content::ContentState> initial,
                             std::uint64_t sequence, std::span<const IndexedRevisionPtr> history,
                             std::size_t revisions, PostgresStoreOptions options)
    : published_(std::move(initial), history),
      pool_(options.target, kUpdateConnections),
      gate_(sequence, [this](std::span<const pg::StoredRevision> batch) { apply(batch); }),
      metrics_(options.metrics),
      revisions_(revisions) {
  // Must come before the follower exists: from then on apply() can run on the follower's thread
  // and change revisions_. For the same reason the follower is made last, when everything the
  // gate's callback uses has been built.
  reportHoldings(*published_.snapshot());
  follower_ =
      std::make_unique<pg::RevisionFollower>(options.target, gate_, std::move(options.follower));
}

void PostgresStore::reportHoldings(const content::ContentState& state) const {
  if (metrics_ != nullptr) metrics_->setHoldings(state.items().size(), revisions_);
}

Status PostgresStore::transact(const Work& work) {
  // The lease lasts to the end of the function, so catchUpTo() reads over the same connection
  // without queueing for a second one.
  auto lease = pool_.acquire();
  // Without a lease there is no connection to judge the failure by, hence the null.
  if (!lease) return unavailable(nullptr, lease.error());
  pg::Connection& conn = **lease;
  std::uint64_t sequence = 0;
  // The lambda's status decides between commit and rollback. The sequence number leaves by
  // reference because the transaction hands back only that status.
  const Status committed = conn.transaction([&]() -> Status {
    auto appended = work(conn);
    if (!appended) return std::unexpected(appended.error());
    sequence = *appended;
    return {};
  });
  if (!committed) {
    // Unavailable marks a database error, whose text is replaced. Other kinds are refusals by the
    // content rules, such as a condition that does not hold, and reach the caller unchanged.
    if (committed.error().kind == ErrorKind::Unavailable) {
      return unavailable(&conn, committed.error());
    }
    return committed;
  }
  // Only after the commit: applying the revision earlier could show readers a change that is then
  // rolled back.
  catchUpTo(conn, sequence);
  return {};
}

Result<content::Content> PostgresStore::change(const Plan& plan, const Write& write) {
  std::optional<content::Planned> planned;
  const Status committed = transact([&](pg::Connection& conn) -> Result<std::uint64_t> {
    auto made = plan(conn);
    if (!made) return std::unexpected(made.error());
    // Kept outside the transaction, since transact() returns a status only and the article is
    // needed after the commit.
    planned = std::move(*made);
    return write(conn, *planned);
  });
  if (!committed) return std::unexpected(committed.error());
  // The answer is taken from the plan and not from the published state, which may already hold a
  // later change by someone else.
  return content::cloneContent(planned->article);
}

Status PostgresStore::purge(std::string_view slug, const content::Actor& actor) {
  const auto wanted = content::wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  return transact([&](pg::Connection& conn) -> Result<std::uint64_t> {
    // Held to the commit: no revision of the slug is appended meanwhile.
    if (auto locked = pg::lockRevisions(conn); !locked) return std::unexpected(locked.error());
    // These revisions have no slug, so deleting by slug misses them; their numbers are collected
    // first and deleted by number.
    auto fileRevisions = fileRevisionsOf(conn, *wanted);
    if (!fileRevisions) return std::unexpected(fileRevisions.error());
    auto held = conn.query(
        "SELECT EXISTS (SELECT 1 FROM articles WHERE slug = $1)"
        " OR EXISTS (SELECT 1 FROM revisions WHERE slug = $1 AND operation <> $2)",
        {*wanted, std::string(content::kPurged)});
    if (!held) return std::unexpected(held.error());
    // True for a live article, for a history without one, and for revisions from the content file.
    // Earlier tombstones do not count, so purging the same slug twice in a row finds nothing the
    // second time.
    const bool any = held->text(0, 0) == "t" || !fileRevisions->empty();
    if (auto planned = content::planPurge(any, actor); !planned) {
      return std::unexpected(planned.error());
    }
    // The second statement has no filter on the operation, so it also takes tombstones of earlier
    // purges.
    for (const auto& [statement, key] :
         {std::pair{"DELETE FROM articles WHERE slug = $1", *wanted},
          std::pair{"DELETE FROM revisions WHERE slug = $1", *wanted},
          std::pair{"DELETE FROM revisions WHERE seq = ANY($1::bigint[])",
                    "{" + *fileRevisions + "}"}}) {
      if (auto gone = conn.execute(statement, {key}); !gone) return std::unexpected(gone.error());
    }
    // Appended after the deletes, or the delete by slug would remove it again. It needs no article
    // id, because apply() looks the article up by the slug.
    const content::ContentRevision tombstone{
        0, std::string(content::kPurged), Time::now().truncatedToSecond(), {}, actor.name};
    return pg::appendRevision(conn, tombstone, *wanted, {});
  });
}

Result<content::Content> PostgresStore::update(content::Content submitted,
                                               const content::Actor& actor,
                                               const content::TagCondition& condition) {
  // Checked before a connection is taken, so a submission that is refused costs no place in the
  // pool.
  auto normal = submittedArticle(std::move(submitted));
  if (!normal) return std::unexpected(normal.error());
  return change(
      [&](pg::Connection& conn) -> Result<content::Planned> {
        // The lock comes before the plan: the condition is checked against a row no one else can
        // change until this transaction ends.
        auto stored = lockedArticle(conn, normal->slug);
        if (!stored) return std::unexpected(stored.error());
        // `stored` is a result holding an optional, hence the double dereference. No article goes
        // in as null, and the rules decide what that means.
        return content::planUpdate(*stored ? &**stored : nullptr, std::move(*normal), actor,
                                   condition, Time::now().truncatedToSecond());
      },
      [](pg::Connection& conn, const content::Planned& planned) {
        // Written by id, because more than one row may have the slug and the plan was made for
        // just one of them.
        return writtenArticle(
            conn, "UPDATE articles SET slug = $2, record = $3 WHERE id = $1::bigint", planned);
      });
}

Result<content::Content> PostgresStore::create(content::Content submitted,
                                               const content::Actor& author) {
  auto normal = content::submittedNewArticle(std::move(submitted));
  if (!normal) return std::unexpected(normal.error());
  return change(
      [&](pg::Connection& conn) -> Result<content::Planned> {
        // Held to the commit: no other creation checks a slug or draws an id until this one is
        // in.
        if (auto locked = pg::lockRevisions(conn); !locked) return std::unexpected(locked.error());
        auto id = nextArticleID(conn);
        if (!id) return std::unexpected(id.error());
        // The two lookups below must return a plain bool and a number, so a failed query is noted
        // here. Once it is set they run no more queries and give harmless answers until planCreate
        // returns.
        Status lookup;
        const auto taken = [&](std::string_view slug) {
          if (!lookup) return false;  // the lookup failed: the transaction is abandoned below
          auto rows =
              conn.query("SELECT 1 FROM articles WHERE slug = $1 LIMIT 1", {std::string(slug)});
          if (!rows) lookup = std::unexpected(rows.error());
          return rows && rows->count() > 0;
        };
        // One query however often the base was numbered: numbers of up to 18 digits count.
        const auto lastNumber = [&](std::string_view base) -> std::uint64_t {
          if (!lookup) return 0;
          // For the base "tea" the prefix is "tea-", 4 characters long, and the number starts at
          // position 5, as SQL counts from 1. "tea-12" yields 12, while "tea-pot" and "tea-012"
          // fail the pattern. Its limit of 18 digits keeps the cast within a bigint.
          const std::string prefix = std::string(base) + "-";
          auto rows = conn.query(
              "SELECT coalesce(max(substr(slug, $2::int)::bigint), 0) FROM articles "
              "WHERE starts_with(slug, $1) AND substr(slug, $2::int) ~ '^[1-9][0-9]{0,17}$'",
              {prefix, std::to_string(prefix.size() + 1)});
          if (!rows) lookup = std::unexpected(rows.error());
          return rows ? rows->unsignedNumber(0, 0) : 0;
        };
        auto planned = content::planCreate(std::move(*normal), author, *id,
                                           Time::now().truncatedToSecond(), taken, lastNumber);
        // Looked at before the plan, which after a failed query rests on the stand-by answers
        // false and 0.
        if (!lookup) return std::unexpected(lookup.error());
        return planned;
      },
      [](pg::Connection& conn, const content::Planned& planned) {
        return writtenArticle(
            conn, "INSERT INTO articles (id, slug, record) VALUES ($1::bigint, $2, $3)", planned);
      });
}

Result<content::Content> PostgresStore::restore(std::string_view slug,
                                                const content::Actor& actor) {
  const auto wanted = content::wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  return change(
      [&](pg::Connection& conn) -> Result<content::Planned> {
        // Held to the commit, as a creation's: nothing else takes the slug or the id meanwhile.
        if (auto locked = pg::lockRevisions(conn); !locked) return std::unexpected(locked.error());
        auto live = lockedArticle(conn, *wanted);
        if (!live) return std::unexpected(live.error());
        auto last = lastRevision(conn, *wanted);
        if (!last) return std::unexpected(last.error());
        // The article gets its old id back if that is still free; 0 stands for "draw a new one".
        // With a last snapshot of id 9 and no row numbered 9, it returns as 9.
        std::uint64_t id = *last ? (*last)->article.id : 0;
        if (id != 0) {
          auto held = conn.query("SELECT 1 FROM articles WHERE id = $1::bigint LIMIT 1",
                                 {std::to_string(id)});
          if (!held) return std::unexpected(held.error());
          if (held->count() > 0) id = 0;  // a reload numbered another article with it
        }
        // Reached without a history, with a snapshot that has no id, or when the old id is in use.
        // The revision lock taken above is what nextArticleID() relies on.
        if (id == 0) {
          auto next = nextArticleID(conn);
          if (!next) return std::unexpected(next.error());
          id = *next;
        }
        return content::planRestore(*live ? &**live : nullptr, *last ? &**last : nullptr, actor, id,
                                    Time::now().truncatedToSecond());
      },
      [](pg::Connection& conn, const content::Planned& planned) {
        return writtenArticle(
            conn, "INSERT INTO articles (id, slug, record) VALUES ($1::bigint, $2, $3)", planned);
      });
}

Status PostgresStore::remove(std::string_view slug, const content::Actor& actor,
                             const content::TagCondition& condition) {
  const auto wanted = content::wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  // change() answers with the removed article; only its error is of use here.
  auto removed = change(
      [&](pg::Connection& conn) -> Result<content::Planned> {
        auto stored = lockedArticle(conn, *wanted);
        if (!stored) return std::unexpected(stored.error());
        return content::planRemove(*stored ? &**stored : nullptr, actor, condition,
                                   Time::now().truncatedToSecond());
      },
      [](pg::Connection& conn, const content::Planned& planned) -> Result<std::uint64_t> {
        const content::Content& stored = planned.article;
        if (auto gone = conn.execute("DELETE FROM articles WHERE id = $1::bigint",
                                     {std::to_string(stored.id)});
            !gone) {
          return std::unexpected(gone.error());
        }
        // The record is the article's last form, so that a follower knows which one went.
        return pg::appendRevision(conn, planned.revision, stored.slug, pg::encodeRecord(stored));
      });
  if (!removed) return std::unexpected(removed.error());
  return {};
}

void PostgresStore::catchUpTo(pg::Connection& conn, std::uint64_t sequence) {
  // The position is read anew each round, since the follower may deliver at the same time. At
  // position 40 with an own revision 43, the batch also brings 41 and 42 of other instances, as
  // the gate applies revisions in order.
  while (gate_.position() < sequence) {
    auto batch = pg::revisionsSince(conn, gate_.position(), kCatchUpBatch);
    // A failed read or an empty batch ends the loop instead of repeating the query without
    // progress; what is still missing is left to the wait below.
    if (!batch || batch->empty()) break;
    gate_.deliver(*batch);
  }
  // Committed either way; should the database have gone since, the follower brings it.
  if (gate_.position() < sequence) (void)gate_.waitFor(sequence, 1s);
}

void PostgresStore::apply(std::span<const pg::StoredRevision> batch) {
  // `state` is a working copy of the pointer: it moves on revision by revision, and readers see it
  // only when it is published.
  std::shared_ptr<const content::ContentState> state = published_.snapshot();
  std::vector<content::ContentRevision> revisions;
  // Publishes the state as it is at the moment of the call with the revisions gathered since the
  // last one. The size is added before the move, and clear() makes the moved-from vector usable
  // for the next stretch.
  const auto publishApplied = [&] {
    revisions_ += revisions.size();
    published_.publish(state, indexedHistory(std::move(revisions)));
    revisions.clear();
  };
  // A batch of a change to one article, a purge of another and a creation is published in three
  // steps: the change, the purge, then the creation after the loop.
  for (const pg::StoredRevision& r : batch) {
    if (r.revision.operation == content::kPurged) {
      // What came before is published first: the purge drops the slug's history as it stands.
      publishApplied();
      const content::Content* live = state->find(r.slug);
      // Without a live article the state stays as it is, but the slug's history is still dropped
      // below.
      if (live) state = state->without(live->id);
      revisions_ -= published_.purge(r.slug, state);
      continue;
    }
    auto next = applied(*state, r);
    if (!next) {
      // A skipped revision enters neither the state nor the history, and the loop goes on, so one
      // misfit does not keep later revisions from being applied.
      failures_.log("postgres: revision " + std::to_string(r.sequence) + " " +
                    next.error().message + "; skipped");
      continue;
    }
    state = std::move(*next);
    revisions.push_back(r.revision);
  }
  publishApplied();
  reportHoldings(*state);
}

// Callers get the same answer whatever the cause.
std::unexpected<Error> PostgresStore::unavailable(pg::Connection* conn, const Error& cause) {
  // A lost connection is an outage, which the follower reports once; anything else is logged.
  if (conn != nullptr && conn->healthy())
    failures_.log("postgres: update failed: " + cause.message);
  return fail(ErrorKind::Unavailable, std::string(kUnavailable));
}

}  // namespace vemra::store
