#pragma once
// MemoryStore, the in-memory article store: every article, the category table and the badge
// list, optionally persisted with the revision history to one JSON file (ContentFileMirror) and
// its journal (JournalWriter). What a write does is content_rules' plan; this class only keeps
// states, which PublishedState publishes with their revisions.
//
// Safe for concurrent use from any number of threads. Readers wait for no update and no write:
// they read the state last published, which never changes. Updates are serialised by a writer lock
// of their own and applied in arrival order; with a file, each accepted update is made durable by
// a record appended to the journal and synced, and the updates that arrive while a sync is in
// flight are appended together by the next one (group commit). The state readers see changes at
// one instant, after the append holding the update was attempted, so a refused update changes
// nothing and a failed append leaves its changes visible (the next append holds them too). A
// failed allocation before an update is applied changes nothing; one during an append is thrown
// to every update of that append's batch, whose changes stay in memory for the next append, as a
// failed append's do. The content file itself is rewritten whole by a thread of the store's own,
// at most once a second and only after changes, and when the store is destroyed; the journal is
// then cut to what the file does not hold. The revision history is kept in memory with or without
// a file, indexed by slug, and each revision becomes readable together with the state it belongs
// to. Everything it hands out is a copy.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/log.hpp"
#include "content/content.hpp"
#include "content/content_rules.hpp"
#include "content/content_state.hpp"
#include "metrics/store_metrics.hpp"
#include "store/content_mirror.hpp"
#include "store/content_store.hpp"
#include "store/journal_writer.hpp"
#include "store/published_state.hpp"
#include "store/revision_index.hpp"

namespace vemra::store {

class MemoryStore;
// Builds the store by the start-up rule (contentOrigin), writing the file when `file` is
// non-empty and the store was seeded, and making sure its journal is there and whole. Fails with
// any error of the start-up rule, with any error of writing the file unchanged, and with "not
// enough memory to load the content file FILE" when an allocation fails on the way. `metrics`, when
// not null, is told of every write a save waits for (the seed's file, each journal append; not the
// background rewrites) and of what the store holds after building and after every
// accepted update; it must outlive the store.
Result<std::shared_ptr<MemoryStore>> openMemoryStore(std::vector<content::Content> seed,
                                                     std::string file,
                                                     metrics::StoreMetrics* metrics = nullptr);
// The same over a given file system, which must outlive the store.
Result<std::shared_ptr<MemoryStore>> openMemoryStore(std::vector<content::Content> seed,
                                                     std::string file, FileSystem& fs,
                                                     metrics::StoreMetrics* metrics = nullptr);
// The store that `file` and its journal hold, opened to be read only: nothing is written to
// either, now or later, so that it can be read while the server that owns them runs. Its own
// changes stay in memory. Errors as openMemoryStore's, and "no seed content available" when the
// file does not exist.
Result<std::shared_ptr<MemoryStore>> openMemoryStoreToRead(std::string file,
                                                           FileSystem& fs = realFileSystem());

class MemoryStore final : public ContentStore {
 public:
  // Writes the content file once more when it lacks a change, and cuts the journal.
  ~MemoryStore() override;
  MemoryStore(const MemoryStore&) = delete;
  MemoryStore& operator=(const MemoryStore&) = delete;

  // Writes the content file now when it lacks a change, and cuts the journal, as the store does by
  // itself at most once a second; waits for a rewrite in flight first. Answers the write's or the
  // cut's error, and succeeds at once without a file or when the file holds every change.
  Status writeContentFile();

  std::shared_ptr<const content::ContentState> snapshot() const override {
    return published_.snapshot();
  }
  Result<content::Content> create(content::Content submitted,
                                  const content::Actor& author) override;
  Result<content::Content> update(content::Content submitted, const content::Actor& actor,
                                  const content::TagCondition& condition) override;
  Status remove(std::string_view slug, const content::Actor& actor,
                const content::TagCondition& condition) override;
  Result<content::Content> restore(std::string_view slug, const content::Actor& actor) override;
  // With a file, every accepted write reaches the content file first and the journal is cut, then
  // the file is written without the slug; writes wait meanwhile, readers do not.
  Status purge(std::string_view slug, const content::Actor& actor) override;
  Result<std::vector<RevisionSummary>> revisions(std::string_view slug, std::int64_t limit,
                                                 std::int64_t offset) const override {
    return published_.revisions(slug, limit, offset);
  }
  Result<RevisionDetail> revision(std::string_view slug, std::uint64_t number) const override {
    return published_.revision(slug, number);
  }
  Result<StoreCopy> copy() const override { return published_.copy(); }

 private:
  friend Result<std::shared_ptr<MemoryStore>> openMemoryStore(std::vector<content::Content> seed,
                                                              std::string file, FileSystem& fs,
                                                              metrics::StoreMetrics* metrics);
  friend Result<std::shared_ptr<MemoryStore>> openMemoryStoreToRead(std::string file,
                                                                    FileSystem& fs);

  MemoryStore(std::shared_ptr<const content::ContentState> initial,
              std::unique_ptr<ContentFileMirror> mirror, std::unique_ptr<JournalWriter> journal,
              bool behind, std::span<const IndexedRevisionPtr> history,
              metrics::StoreMetrics* metrics);

  // The updates written by one write, and how that write went: its result, or what it threw.
  struct Batch {
    bool done = false;
    Status result;
    std::exception_ptr thrown;
  };

  // The writer lock, once no purge is under way.
  std::unique_lock<std::mutex> writerLock();
  // The purge's work once it is planned: the file written without the slug's article and
  // revisions, then the state and the history. Expects lock to hold writerMu_ with purging_ set.
  Status purgeLocked(std::unique_lock<std::mutex>& lock, const std::string& slug);

  // Keeps a planned write: makes `next`, which holds it, the newest state; with a file, stages
  // the revision and waits for an append holding it; without, publishes both at once. The revision
  // is listed under the planned article's slug, title and status. Answers a copy of the planned
  // article.
  // Expects lock to hold writerMu_.
  Result<content::Content> commit(std::unique_lock<std::mutex>& lock,
                                  std::shared_ptr<const content::ContentState> next,
                                  content::Planned planned);
  // The slug's newest revision, those no write has published yet included; none without a
  // history. Expects writerMu_ held.
  std::optional<content::LastRevision> lastRevisionLocked(const std::string& slug) const;
  // Tells the metrics what latest_ holds. Expects writerMu_ held, or the store not yet shared.
  void reportHoldings() const;
  // Waits until an append holding the batch has been attempted, leading that append when no other
  // is in flight, and returns its result, or throws what it threw. Expects lock to hold writerMu_.
  Status awaitWrite(std::unique_lock<std::mutex>& lock, std::shared_ptr<Batch> batch);
  // The leader's part of an append: takes what was staged, flushes it to the journal without the
  // lock and publishes the state whether or not that worked, then returns the flush's result or
  // throws what it threw. The journal keeps the records however the flush ends, so that the next
  // one carries them; a publication that throws leaves them unpublished for the next one. Expects
  // lock to hold writerMu_, and holds it again when it returns or throws.
  Status writeBatch(std::unique_lock<std::mutex>& lock);
  // The rewriting thread: at most once a second, after changes, and once more when stopping.
  void rewriteLoop();
  // Seals the history, writes the content file from the newest state without the lock and cuts the
  // journal to what the file does not hold. Whatever fails is tried again by the next rewrite.
  // Expects lock to hold writerMu_, no other rewrite in flight, and holds it again when it returns.
  Status rewrite(std::unique_lock<std::mutex>& lock);

  mutable std::mutex writerMu_;
  std::condition_variable writeDone_;
  // Guarded by writerMu_: the newest state, holding every accepted update (it may not be visible
  // yet); the batch that the next write will hold; whether a write is in flight.
  std::shared_ptr<const content::ContentState> latest_;
  std::shared_ptr<Batch> open_;
  bool writing_ = false;
  // Guarded by writerMu_: the revisions of latest_ that no write has taken yet.
  std::vector<IndexedRevisionPtr> unpublished_;
  // Guarded by writerMu_: whether the content file lacks a change; whether a rewrite is in flight;
  // whether the store is going.
  bool behind_ = false;
  bool rewriting_ = false;
  bool stopping_ = false;
  // Guarded by writerMu_: whether a purge is under way, which writes wait for.
  bool purging_ = false;
  std::condition_variable purgeDone_;
  std::condition_variable rewriteWanted_;
  std::condition_variable rewriteDone_;
  LogThrottle rewriteFailures_;

  PublishedState published_;
  const std::unique_ptr<ContentFileMirror> mirror_;  // null: the store is not persisted
  const std::unique_ptr<JournalWriter> journal_;     // null exactly when mirror_ is
  metrics::StoreMetrics* const metrics_;             // null: nothing is counted
  std::thread rewriter_;                             // runs while mirror_ is there
};

}  // namespace vemra::store
