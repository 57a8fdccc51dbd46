#pragma once
// PostgresStore, the store that several instances share through one PostgreSQL database.
// Snapshots and history pages are answered from this instance's memory (PublishedState),
// which follows the database's revision sequence: every revision committed by any instance is
// applied once, in order, through the RevisionGate, whether the follower thread or an update
// brings it.
// Every change runs in one transaction: it locks the article's rows, plans the write
// (content_rules), writes the row and appends the revision; after the commit it brings the gate up
// to its own revision, so a read on this instance after the answer sees the change. Creations take
// the revision lock first, so the slug they check and the id they draw stay theirs until the
// commit. Readers never wait for a query, and no lock readers take is held across one.
//
// Safe for concurrent use from any number of threads. When the database cannot be reached, reads
// go on from the last state and updates fail with "store unavailable" (unavailable); an update
// that is answered was committed.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/log.hpp"
#include "content/content.hpp"
#include "content/content_rules.hpp"
#include "metrics/store_metrics.hpp"
#include "pg/postgres_fill.hpp"
#include "pg/postgres_follower.hpp"
#include "pg/postgres_pool.hpp"
#include "store/content_store.hpp"
#include "store/published_state.hpp"
#include "store/revision_index.hpp"

namespace vemra::store {

struct PostgresStoreOptions {
  std::string target;  // the libpq connection string; never logged
  // How long start-up waits for an unreachable database before it fails.
  std::chrono::milliseconds startWait{30'000};
  // How often the follower reads the sequence without a notification, and its back-off.
  pg::FollowerOptions follower;
  // When not null, told what the store holds after start and after every change it applies,
  // whoever made it; must outlive the store.
  metrics::StoreMetrics* metrics = nullptr;
};

class PostgresStore;

// Connects (waiting up to options.startWait), migrates the schema and, when the database holds no
// articles, fills it once from the start-up rule (contentOrigin; the file is never written). Then
// loads the state and the revision history, and starts following. Errors: the database out of reach
// after the wait, a failed migration or fill, "no seed content available", or the file's reading
// error.
Result<std::shared_ptr<PostgresStore>> openPostgresStore(std::vector<content::Content> seed,
                                                         const std::string& file,
                                                         PostgresStoreOptions options);

// The tables' form of a state built by the rules: what fills an empty database.
pg::StoreState storeStateOf(const content::ContentState& state);

class PostgresStore final : public ContentStore {
 public:
  // This instance's state and history, as far as it has followed the database.
  std::shared_ptr<const content::ContentState> snapshot() const override {
    return published_.snapshot();
  }
  Result<std::vector<RevisionSummary>> revisions(std::string_view slug, std::int64_t limit,
                                                 std::int64_t offset) const override {
    return published_.revisions(slug, limit, offset);
  }
  Result<RevisionDetail> revision(std::string_view slug, std::uint64_t number) const override {
    return published_.revision(slug, number);
  }
  Result<StoreCopy> copy() const override { return published_.copy(); }

  // Each one transaction (change).
  Result<content::Content> create(content::Content submitted,
                                  const content::Actor& author) override;
  Result<content::Content> update(content::Content submitted, const content::Actor& actor,
                                  const content::TagCondition& condition) override;
  Status remove(std::string_view slug, const content::Actor& actor,
                const content::TagCondition& condition) override;
  Result<content::Content> restore(std::string_view slug, const content::Actor& actor) override;
  // Deletes the article's rows and every revision of the slug, leaving one tombstone revision
  // ("purged", no snapshot) by which every instance drops the slug from its memory.
  Status purge(std::string_view slug, const content::Actor& actor) override;

  // The sequence number of the newest revision this instance's state holds.
  std::uint64_t position() const { return gate_.position(); }

 private:
  friend Result<std::shared_ptr<PostgresStore>> openPostgresStore(
      std::vector<content::Content> seed, const std::string& file, PostgresStoreOptions options);

  // `history`: the readable ones of the `revisions` revisions up to `sequence`, in sequence order.
  PostgresStore(std::shared_ptr<const content::ContentState> initial, std::uint64_t sequence,
                std::span<const IndexedRevisionPtr> history, std::size_t revisions,
                PostgresStoreOptions options);

  // One write in its own transaction: `plan` locks what it reads and plans the write, `write`
  // keeps the plan and returns its revision's sequence number. A refusal (an error of the rules'
  // kinds) rolls back and is answered as it is; a database error (unavailable) as "store
  // unavailable". After the commit, brings the gate up to the write and answers the planned
  // article.
  using Plan = std::function<Result<content::Planned>(pg::Connection&)>;
  using Write = std::function<Result<std::uint64_t>(pg::Connection&, const content::Planned&)>;
  Result<content::Content> change(const Plan& plan, const Write& write);
  // The transaction of every write: `work` writes and returns its revision's sequence number.
  // Errors and the catch-up as change().
  using Work = std::function<Result<std::uint64_t>(pg::Connection&)>;
  Status transact(const Work& work);
  // Applies revisions in order to the visible state and publishes the result. Runs under the
  // gate's lock, so one batch at a time.
  void apply(std::span<const pg::StoredRevision> batch);
  // Tells the metrics what `state` and the history hold. Runs under the gate's lock, or before
  // the follower starts.
  void reportHoldings(const content::ContentState& state) const;
  // Brings the gate to `sequence` with conn, or waits for the follower to.
  void catchUpTo(pg::Connection& conn, std::uint64_t sequence);
  // The answer to an update the database did not take; logs what is not an outage.
  std::unexpected<Error> unavailable(pg::Connection* conn, const Error& cause);

  PublishedState published_;
  pg::ConnectionPool pool_;
  pg::RevisionGate gate_;
  LogThrottle failures_;
  metrics::StoreMetrics* const metrics_;  // null: nothing is counted
  std::size_t revisions_;                 // in the history; guarded by the gate's lock
  // Last: it calls into the gate from its own thread, so it stops before anything else goes.
  std::unique_ptr<pg::RevisionFollower> follower_;
};

}  // namespace vemra::store
