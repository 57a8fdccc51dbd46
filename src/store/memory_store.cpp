#include "store/memory_store.hpp"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <exception>
#include <new>
#include <utility>

#include "content/content_journal.hpp"
#include "content/content_origin.hpp"
#include "content/content_query.hpp"
#include "content/content_rules.hpp"
#include "metrics/store_metrics.hpp"

namespace vemra::store {
namespace {

// Releases a held lock for its own lifetime and takes it back however the scope is left.
class Unlocked {
 public:
  explicit Unlocked(std::unique_lock<std::mutex>& lock) : lock_(lock) { lock_.unlock(); }
  ~Unlocked() { lock_.lock(); }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  std::unique_lock<std::mutex>& lock_;
};

// Runs `done` however the scope is left.
template <class Done>
class OnExit {
 public:
  explicit OnExit(Done done) : done_(std::move(done)) {}
  ~OnExit() { done_(); }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  Done done_;
};

// Runs a durable write that a save (or the seed) waits for, and tells the metrics how it went.
template <class Write>
Status counted(metrics::StoreMetrics* metrics, Write write) {
  const auto start = std::chrono::steady_clock::now();
  Status written = write();
  if (metrics != nullptr) {
    metrics->recordWrite(written.has_value(), std::chrono::steady_clock::now() - start);
  }
  return written;
}

}  // namespace

Result<std::shared_ptr<MemoryStore>> openMemoryStore(std::vector<content::Content> seed,
                                                     std::string file,
                                                     metrics::StoreMetrics* metrics) {
  return openMemoryStore(std::move(seed), std::move(file), realFileSystem(), metrics);
}

namespace {

// What open() opens, or, when the store is too large for the memory the process may have, a clear
// error rather than a failed allocation nobody catches.
template <class Open>
Result<std::shared_ptr<MemoryStore>> openWithin(const std::string& file, Open open) {
  try {
    return open();
  } catch (const std::bad_alloc&) {
    return fail(ErrorKind::StorageFailure,
                file.empty() ? std::string("not enough memory to build the store")
                             : "not enough memory to load the content file " + file);
  }
}

}  // namespace

Result<std::shared_ptr<MemoryStore>> openMemoryStore(std::vector<content::Content> seed,
                                                     std::string file, FileSystem& fs,
                                                     metrics::StoreMetrics* metrics) {
  return openWithin(file, [&]() -> Result<std::shared_ptr<MemoryStore>> {
    auto origin = content::contentOrigin(std::move(seed), file, fs);
    if (!origin) return std::unexpected(origin.error());
    std::unique_ptr<ContentFileMirror> mirror;
    std::unique_ptr<JournalWriter> journal;
    std::vector<ContentFileMirror::Element> encoded;
    // Changes replayed from the journal: the content file lacks them until the first rewrite.
    const bool behind = !origin->journal.ends.empty();
    if (!file.empty()) {
      journal = std::make_unique<JournalWriter>(content::journalPathOf(file), fs,
                                                std::move(origin->journal));
      mirror = std::make_unique<ContentFileMirror>(file, fs);
      // The file's history is the start of the history the mirror writes, and the index shares
      // its encoded elements rather than keep the snapshots a second time.
      encoded.reserve(origin->history.size());
      for (const content::ContentRevision& revision : origin->history) {
        encoded.push_back(mirror->append(revision));
      }
      mirror->seal();
      if (origin->seeded) {
        const auto seeded = [&] { return mirror->write(*origin->state); };
        if (auto written = counted(metrics, seeded); !written) {
          return std::unexpected(written.error());
        }
      }
      if (auto opened = journal->open(); !opened) return std::unexpected(opened.error());
    }
    const std::vector<IndexedRevisionPtr> history =
        indexedHistory(std::move(origin->history), encoded);
    encoded.clear();
    // The file's text and its parse are gone: their pages go back to the system rather than stay
    // in the heap as free space the size of the file, or several times it.
    ::malloc_trim(0);
    return std::shared_ptr<MemoryStore>(new MemoryStore(
        std::move(origin->state), std::move(mirror), std::move(journal), behind, history, metrics));
  });
}

Result<std::shared_ptr<MemoryStore>> openMemoryStoreToRead(std::string file, FileSystem& fs) {
  return openWithin(file, [&]() -> Result<std::shared_ptr<MemoryStore>> {
    auto origin = content::contentOrigin({}, file, fs);
    if (!origin) return std::unexpected(origin.error());
    const std::vector<IndexedRevisionPtr> history = indexedHistory(std::move(origin->history));
    return std::shared_ptr<MemoryStore>(
        new MemoryStore(std::move(origin->state), nullptr, nullptr, false, history, nullptr));
  });
}

MemoryStore::MemoryStore(std::shared_ptr<const content::ContentState> initial,
                         std::unique_ptr<ContentFileMirror> mirror,
                         std::unique_ptr<JournalWriter> journal, bool behind,
                         std::span<const IndexedRevisionPtr> history,
                         metrics::StoreMetrics* metrics)
    : latest_(initial),
      behind_(behind),
      published_(std::move(initial), history),
      mirror_(std::move(mirror)),
      journal_(std::move(journal)),
      metrics_(metrics) {
  reportHoldings();
  if (mirror_) rewriter_ = std::thread([this] { rewriteLoop(); });
}

MemoryStore::~MemoryStore() {
  if (!rewriter_.joinable()) return;
  {
    const std::lock_guard lock(writerMu_);
    stopping_ = true;
  }
  rewriteWanted_.notify_all();
  rewriter_.join();
}

void MemoryStore::rewriteLoop() {
  // Changes that come within a second of a rewrite wait for the next, so that a stream of saves
  // costs one rewrite a second, not one each.
  constexpr auto kInterval = std::chrono::seconds(1);
  std::unique_lock lock(writerMu_);
  auto last = std::chrono::steady_clock::now();
  for (;;) {
    rewriteWanted_.wait(lock, [this] { return behind_ || stopping_; });
    rewriteWanted_.wait_until(lock, last + kInterval, [this] { return stopping_; });
    rewriteDone_.wait(lock, [this] { return !rewriting_; });
    if (behind_) {
      try {
        if (auto written = rewrite(lock); !written) {
          rewriteFailures_.log("VEMRA content file not rewritten: " + written.error().message);
        }
      } catch (const std::bad_alloc&) {
        rewriteFailures_.log("VEMRA content file not rewritten: out of memory");
      }
    }
    last = std::chrono::steady_clock::now();
    if (stopping_) return;
  }
}

Status MemoryStore::writeContentFile() {
  if (!mirror_) return {};
  std::unique_lock lock(writerMu_);
  rewriteDone_.wait(lock, [this] { return !rewriting_; });
  if (!behind_) return {};
  return rewrite(lock);
}

Status MemoryStore::rewrite(std::unique_lock<std::mutex>& lock) {
  behind_ = false;
  rewriting_ = true;
  Status written;
  bool threw = false;  // a failed allocation: the error is made once the flags are right again
  try {
    mirror_->seal();
    const std::shared_ptr<const content::ContentState> state = latest_;
    const std::uint64_t held = mirror_->revisions();
    const Unlocked unlocked(lock);
    written = mirror_->write(*state);
    if (written) written = journal_->cut(held);
  } catch (...) {
    threw = true;
  }
  rewriting_ = false;
  rewriteDone_.notify_all();
  if (threw || !written) behind_ = true;  // the next rewrite tries again
  if (threw) return fail(ErrorKind::StorageFailure, "out of memory");
  return written;
}

void MemoryStore::reportHoldings() const {
  if (metrics_ == nullptr) return;
  metrics_->setHoldings(latest_->items().size(), mirror_ ? mirror_->revisions() : 0);
}

Result<content::Content> MemoryStore::update(content::Content submitted,
                                             const content::Actor& actor,
                                             const content::TagCondition& condition) {
  auto normal = submittedArticle(std::move(submitted));
  if (!normal) return std::unexpected(normal.error());
  auto lock = writerLock();
  const content::Content* stored = latest_->find(normal->slug);
  auto planned = content::planUpdate(stored, std::move(*normal), actor, condition,
                                     Time::now().truncatedToSecond());
  if (!planned) return std::unexpected(planned.error());
  // A failed write keeps the change in memory; the next successful write carries it.
  auto next = latest_->withArticle(content::cloneContent(planned->article));
  return commit(lock, std::move(next), std::move(*planned));
}

Result<content::Content> MemoryStore::create(content::Content submitted,
                                             const content::Actor& author) {
  auto normal = content::submittedNewArticle(std::move(submitted));
  if (!normal) return std::unexpected(normal.error());
  auto lock = writerLock();
  const auto taken = [this](std::string_view slug) { return latest_->find(slug) != nullptr; };
  const auto lastNumber = [this](std::string_view base) { return latest_->lastSlugNumber(base); };
  auto planned = content::planCreate(std::move(*normal), author, latest_->nextID(),
                                     Time::now().truncatedToSecond(), taken, lastNumber);
  if (!planned) return std::unexpected(planned.error());
  auto next = latest_->withNewArticle(content::cloneContent(planned->article));
  return commit(lock, std::move(next), std::move(*planned));
}

Status MemoryStore::remove(std::string_view slug, const content::Actor& actor,
                           const content::TagCondition& condition) {
  const auto wanted = content::wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  auto lock = writerLock();
  auto planned = content::planRemove(latest_->find(*wanted), actor, condition,
                                     Time::now().truncatedToSecond());
  if (!planned) return std::unexpected(planned.error());
  // The deletion is listed under the slug with the last snapshot's title and status.
  auto next = latest_->without(planned->article.id);
  if (auto kept = commit(lock, std::move(next), std::move(*planned)); !kept) {
    return std::unexpected(kept.error());
  }
  return {};
}

Result<content::Content> MemoryStore::restore(std::string_view slug, const content::Actor& actor) {
  const auto wanted = content::wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  auto lock = writerLock();
  const auto last = lastRevisionLocked(*wanted);
  // The original id, unless a reload numbered another article with it.
  const bool idFree = last && last->article.id != 0 && !holdsArticle(*latest_, last->article.id);
  auto planned = content::planRestore(latest_->find(*wanted), last ? &*last : nullptr, actor,
                                      idFree ? last->article.id : latest_->nextID(),
                                      Time::now().truncatedToSecond());
  if (!planned) return std::unexpected(planned.error());
  auto next = latest_->withNewArticle(content::cloneContent(planned->article));
  return commit(lock, std::move(next), std::move(*planned));
}

std::unique_lock<std::mutex> MemoryStore::writerLock() {
  std::unique_lock lock(writerMu_);
  purgeDone_.wait(lock, [this] { return !purging_; });
  return lock;
}

Status MemoryStore::purge(std::string_view slug, const content::Actor& actor) {
  const auto wanted = content::wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  auto lock = writerLock();
  const bool unpublished =
      std::any_of(unpublished_.begin(), unpublished_.end(),
                  [&](const IndexedRevisionPtr& r) { return r->slug == *wanted; });
  const bool held =
      latest_->find(*wanted) != nullptr || unpublished || !published_.history(*wanted).empty();
  if (auto planned = content::planPurge(held, actor); !planned) return planned;
  purging_ = true;
  // However the purge ends, a throw included, the writes waiting for it go on.
  const OnExit resume([this] {
    purging_ = false;
    purgeDone_.notify_all();
  });
  return purgeLocked(lock, *wanted);
}

Status MemoryStore::purgeLocked(std::unique_lock<std::mutex>& lock, const std::string& slug) {
  // Every accepted write is published, and with a file it is in the content file and the journal
  // is cut: the journal's positions count the history the file holds, which is about to shrink.
  writeDone_.wait(lock, [this] { return !writing_ && !open_; });
  if (mirror_) {
    rewriteDone_.wait(lock, [this] { return !rewriting_; });
    if (behind_) {
      if (auto written = rewrite(lock); !written) return written;
    }
  }
  const content::Content* live = latest_->find(slug);
  std::shared_ptr<const content::ContentState> next = live ? latest_->without(live->id) : latest_;
  if (mirror_) {
    std::vector<ContentFileMirror::Element> elements;
    for (const IndexedRevisionPtr& revision : published_.history(slug)) {
      if (revision->encoded) elements.push_back(revision->encoded);
    }
    // Written before anything changes, so that a failed write leaves the store as it was.
    mirror_->seal();
    if (auto written = mirror_->purge(*next, elements); !written) return written;
  }
  published_.purge(slug, next);
  latest_ = std::move(next);
  reportHoldings();
  return {};
}

std::optional<content::LastRevision> MemoryStore::lastRevisionLocked(
    const std::string& slug) const {
  for (auto at = unpublished_.rbegin(); at != unpublished_.rend(); ++at) {
    if ((*at)->slug != slug) continue;
    auto article = snapshotArticle(**at);
    if (!article) return std::nullopt;
    return content::LastRevision{(*at)->revision.operation, std::move(*article)};
  }
  const auto newest = published_.revisions(slug, 1, 0);
  if (!newest || newest->empty()) return std::nullopt;
  auto detail = published_.revision(slug, newest->front().number);
  if (!detail) return std::nullopt;
  return content::LastRevision{newest->front().operation, std::move(detail->article)};
}

Result<content::Content> MemoryStore::commit(std::unique_lock<std::mutex>& lock,
                                             std::shared_ptr<const content::ContentState> next,
                                             content::Planned planned) {
  const std::shared_ptr<IndexedRevision> revision =
      indexedRevision(std::move(planned.revision), planned.article);
  // Whatever can fail (a failed allocation) comes before the change is made, so that a throw
  // leaves the store as it was and no batch waits for it.
  if (!mirror_) {
    const IndexedRevisionPtr published = revision;
    published_.publish(next, {&published, 1});
    latest_ = std::move(next);
    reportHoldings();
    return content::cloneContent(planned.article);
  }
  if (!open_) open_ = std::make_shared<Batch>();
  unpublished_.push_back(revision);
  const JournalWriter::Mark staged = journal_->mark();
  try {
    journal_->stage(mirror_->revisions(), revision->revision);
    // Nothing reads the revision before it is published: it may still change here.
    keepEncoded(*revision, mirror_->append(revision->revision));
  } catch (...) {
    journal_->rollback(staged);
    unpublished_.pop_back();
    throw;
  }
  latest_ = std::move(next);
  reportHoldings();
  if (auto written = awaitWrite(lock, open_); !written) return std::unexpected(written.error());
  return content::cloneContent(planned.article);
}

Status MemoryStore::awaitWrite(std::unique_lock<std::mutex>& lock, std::shared_ptr<Batch> mine) {
  // A batch stops being open only when a writer takes it, and that writer finishes it before the
  // next can start: so one that is neither done nor being written is still the open one.
  writeDone_.wait(lock, [&] { return mine->done || !writing_; });
  if (!mine->done) {
    writing_ = true;
    open_.reset();  // updates from now on wait for the next write
    // However the write ends, a throw included, the batch is answered and the next write may
    // start: otherwise every later update would wait for a writer that no longer exists.
    try {
      mine->result = writeBatch(lock);
    } catch (...) {
      mine->thrown = std::current_exception();
    }
    mine->done = true;
    writing_ = false;
    writeDone_.notify_all();
  }
  // What the write threw (a failed allocation) reaches every update of the batch as it was.
  if (mine->thrown) std::rethrow_exception(mine->thrown);
  return mine->result;
}

Status MemoryStore::writeBatch(std::unique_lock<std::mutex>& lock) {
  // Copied, not taken: they stay unpublished until their state is published, so that a publication
  // that fails leaves them to the next one.
  const std::vector<IndexedRevisionPtr> revisions = unpublished_;
  JournalWriter::Staged staged = journal_->takeStaged();
  const std::shared_ptr<const content::ContentState> state = latest_;
  std::exception_ptr thrown;
  Status result;
  {
    const Unlocked unlocked(lock);
    try {
      result = counted(metrics_, [&] { return journal_->flush(std::move(staged)); });
    } catch (...) {
      thrown = std::current_exception();
    }
    // Visible whether or not the append succeeded: the change is in effect either way.
    published_.publish(state, revisions);
  }
  unpublished_.erase(unpublished_.begin(),
                     unpublished_.begin() + static_cast<std::ptrdiff_t>(revisions.size()));
  behind_ = true;
  rewriteWanted_.notify_one();
  if (thrown) std::rethrow_exception(thrown);
  return result;
}

}  // namespace vemra::store
