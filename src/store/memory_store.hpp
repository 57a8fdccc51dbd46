#pragma once
// MemoryStore, the in-memory article store: every article, the category table and the badge
// list, optionally mirrored with the revision history to one JSON file (ContentFileMirror). What
// a write does is content_rules' plan; this class only keeps states, which PublishedState
// publishes with their revisions.
//
// Safe for concurrent use from any number of threads. Readers wait for no update and no write:
// they read the state last published, which never changes. Updates are serialised by a writer lock
// of their own and applied in arrival order; with a file, the updates that arrive while a write is
// in flight are written together by the next write (group commit). The state readers see changes at
// one instant, after the write holding the update was attempted, so a refused update changes
// nothing and a failed write leaves its changes visible (the next write holds them too). A failed
// allocation before an update is applied changes nothing; one during a write is thrown to every
// update of that write's batch, whose changes stay in memory for the next write, as a failed
// write's do. The revision history is kept in memory with or without a file, indexed by slug, and
// each revision becomes readable together with the state it belongs to. Everything it hands out is
// a copy.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "content/content.hpp"
#include "content/content_rules.hpp"
#include "content/content_state.hpp"
#include "metrics/store_metrics.hpp"
#include "store/content_mirror.hpp"
#include "store/content_store.hpp"
#include "store/published_state.hpp"
#include "store/revision_index.hpp"

namespace vemra::store {

class MemoryStore;
// Builds the store by the start-up rule (contentOrigin), writing the file when `file` is
// non-empty and the store was seeded. Fails with any error of the start-up rule, and with any
// error of writing the file unchanged. `metrics`, when not null, is told of every file write and
// of what the store holds after building and after every accepted update; it must outlive the
// store.
Result<std::shared_ptr<MemoryStore>> openMemoryStore(std::vector<content::Content> seed,
                                                     std::string file,
                                                     metrics::StoreMetrics* metrics = nullptr);
// The same over a given file system, which must outlive the store.
Result<std::shared_ptr<MemoryStore>> openMemoryStore(std::vector<content::Content> seed,
                                                     std::string file, FileSystem& fs,
                                                     metrics::StoreMetrics* metrics = nullptr);

class MemoryStore final : public ContentStore {
 public:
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
  Result<std::vector<RevisionSummary>> revisions(std::string_view slug, std::int64_t limit,
                                                 std::int64_t offset) const override {
    return published_.revisions(slug, limit, offset);
  }
  Result<RevisionDetail> revision(std::string_view slug, std::uint64_t number) const override {
    return published_.revision(slug, number);
  }

 private:
  friend Result<std::shared_ptr<MemoryStore>> openMemoryStore(std::vector<content::Content> seed,
                                                              std::string file, FileSystem& fs,
                                                              metrics::StoreMetrics* metrics);

  MemoryStore(std::shared_ptr<const content::ContentState> initial,
              std::unique_ptr<ContentFileMirror> mirror,
              std::span<const IndexedRevisionPtr> history, metrics::StoreMetrics* metrics);

  // The updates written by one write, and how that write went: its result, or what it threw.
  struct Batch {
    bool done = false;
    Status result;
    std::exception_ptr thrown;
  };

  // Keeps a planned write: makes `next`, which holds it, the newest state; with a file, appends
  // the revision and waits for a write holding it; without, publishes both at once. The revision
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
  // Waits until a write holding the batch has been attempted, leading that write when no other
  // is in flight, and returns its result, or throws what it threw. Expects lock to hold writerMu_.
  Status awaitWrite(std::unique_lock<std::mutex>& lock, std::shared_ptr<Batch> batch);
  // The leader's part of a write: seals what was appended, writes the file without the lock and
  // publishes the state whether or not either worked, then returns the write's result or throws
  // what the seal or the write threw. A seal that throws leaves the changes to the next write; a
  // publication that throws leaves them unpublished for the next one. Expects lock to hold
  // writerMu_, and holds it again when it returns or throws.
  Status writeBatch(std::unique_lock<std::mutex>& lock);

  mutable std::mutex writerMu_;
  std::condition_variable writeDone_;
  // Guarded by writerMu_: the newest state, holding every accepted update (it may not be visible
  // yet); the batch that the next write will hold; whether a write is in flight.
  std::shared_ptr<const content::ContentState> latest_;
  std::shared_ptr<Batch> open_;
  bool writing_ = false;
  // Guarded by writerMu_: the revisions of latest_ that no write has taken yet.
  std::vector<IndexedRevisionPtr> unpublished_;

  PublishedState published_;
  const std::unique_ptr<ContentFileMirror> mirror_;  // null: the store is not persisted
  metrics::StoreMetrics* const metrics_;             // null: nothing is counted
};

}  // namespace vemra::store
