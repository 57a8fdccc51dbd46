#include "store/memory_store.hpp"

#include <cstddef>
#include <exception>
#include <utility>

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

}  // namespace

Result<std::shared_ptr<MemoryStore>> openMemoryStore(std::vector<content::Content> seed,
                                                     std::string file,
                                                     metrics::StoreMetrics* metrics) {
  return openMemoryStore(std::move(seed), std::move(file), realFileSystem(), metrics);
}

Result<std::shared_ptr<MemoryStore>> openMemoryStore(std::vector<content::Content> seed,
                                                     std::string file, FileSystem& fs,
                                                     metrics::StoreMetrics* metrics) {
  auto origin = content::contentOrigin(std::move(seed), file, fs);
  if (!origin) return std::unexpected(origin.error());
  std::unique_ptr<ContentFileMirror> mirror;
  if (!file.empty()) {
    mirror = std::make_unique<ContentFileMirror>(std::move(file), fs, metrics);
    // The file's history is the start of the history the mirror writes.
    for (const content::ContentRevision& revision : origin->history) mirror->append(revision);
    if (origin->seeded) {
      if (auto written = mirror->write(*origin->state); !written) {
        return std::unexpected(written.error());
      }
    }
  }
  const std::vector<IndexedRevisionPtr> history = indexedHistory(std::move(origin->history));
  return std::shared_ptr<MemoryStore>(
      new MemoryStore(std::move(origin->state), std::move(mirror), history, metrics));
}

MemoryStore::MemoryStore(std::shared_ptr<const content::ContentState> initial,
                         std::unique_ptr<ContentFileMirror> mirror,
                         std::span<const IndexedRevisionPtr> history,
                         metrics::StoreMetrics* metrics)
    : latest_(initial),
      published_(std::move(initial), history),
      mirror_(std::move(mirror)),
      metrics_(metrics) {
  reportHoldings();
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
  std::unique_lock lock(writerMu_);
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
  std::unique_lock lock(writerMu_);
  const auto taken = [this](std::string_view slug) { return latest_->find(slug) != nullptr; };
  auto planned = content::planCreate(std::move(*normal), author, latest_->nextID(),
                                     Time::now().truncatedToSecond(), taken);
  if (!planned) return std::unexpected(planned.error());
  auto next = latest_->withNewArticle(content::cloneContent(planned->article));
  return commit(lock, std::move(next), std::move(*planned));
}

Status MemoryStore::remove(std::string_view slug, const content::Actor& actor,
                           const content::TagCondition& condition) {
  const auto wanted = content::wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());
  std::unique_lock lock(writerMu_);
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
  std::unique_lock lock(writerMu_);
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

std::optional<content::LastRevision> MemoryStore::lastRevisionLocked(
    const std::string& slug) const {
  for (auto at = unpublished_.rbegin(); at != unpublished_.rend(); ++at) {
    if ((*at)->slug != slug) continue;
    auto article = decodeSnapshot((*at)->revision.snapshot);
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
  IndexedRevisionPtr revision = indexedRevision(std::move(planned.revision), planned.article);
  // Whatever can fail (a failed allocation) comes before the change is made, so that a throw
  // leaves the store as it was and no batch waits for it.
  if (!mirror_) {
    published_.publish(next, {&revision, 1});
    latest_ = std::move(next);
    reportHoldings();
    return content::cloneContent(planned.article);
  }
  if (!open_) open_ = std::make_shared<Batch>();
  unpublished_.push_back(revision);
  try {
    mirror_->append(revision->revision);
  } catch (...) {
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
  std::exception_ptr thrown;
  try {
    mirror_->seal();
  } catch (...) {
    thrown = std::current_exception();  // nothing sealed: the next write takes it all
  }
  const std::shared_ptr<const content::ContentState> state = latest_;
  Status result;
  {
    const Unlocked unlocked(lock);
    if (!thrown) {
      try {
        result = mirror_->write(*state);
      } catch (...) {
        thrown = std::current_exception();
      }
    }
    // Visible whether or not the write succeeded: the change is in effect either way.
    published_.publish(state, revisions);
  }
  unpublished_.erase(unpublished_.begin(),
                     unpublished_.begin() + static_cast<std::ptrdiff_t>(revisions.size()));
  if (thrown) std::rethrow_exception(thrown);
  return result;
}

}  // namespace vemra::store
