#include "service/content_service.hpp"

#include <cstddef>
#include <exception>
#include <utility>

#include "platform/store_metrics.hpp"
#include "service/content_origin.hpp"
#include "service/content_rules.hpp"

namespace vemra {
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

Result<std::shared_ptr<ContentService>> NewContentService(std::vector<Content> seed,
                                                          std::string file, StoreMetrics* metrics) {
  return NewContentService(std::move(seed), std::move(file), realFileSystem(), metrics);
}

Result<std::shared_ptr<ContentService>> NewContentService(std::vector<Content> seed,
                                                          std::string file, FileSystem& fs,
                                                          StoreMetrics* metrics) {
  std::unique_ptr<ContentFileMirror> mirror;
  std::shared_ptr<const ContentState> state;
  std::vector<IndexedRevisionPtr> history;
  if (!file.empty()) {
    mirror = std::make_unique<ContentFileMirror>(std::move(file), fs, metrics);
    auto loaded = mirror->load();
    if (!loaded) return std::unexpected(loaded.error());
    if (*loaded) {
      history = indexedHistory(std::move((*loaded)->History));
      state = loadedState(std::move(**loaded));
    }
  }
  if (!state) {
    if (seed.empty()) return fail("no seed content available");
    state = seededState(std::move(seed));
    if (mirror) {
      if (auto written = mirror->write(*state); !written) return std::unexpected(written.error());
    }
  }
  return std::shared_ptr<ContentService>(
      new ContentService(std::move(state), std::move(mirror), history, metrics));
}

ContentService::ContentService(std::shared_ptr<const ContentState> initial,
                               std::unique_ptr<ContentFileMirror> mirror,
                               std::span<const IndexedRevisionPtr> history, StoreMetrics* metrics)
    : RecordedContent(initial, history),
      latest_(std::move(initial)),
      mirror_(std::move(mirror)),
      metrics_(metrics) {
  reportHoldings();
}

void ContentService::reportHoldings() const {
  if (metrics_ == nullptr) return;
  metrics_->setHoldings(latest_->items().size(), mirror_ ? mirror_->revisions() : 0);
}

Result<Content> ContentService::Update(Content c) { return update(std::move(c), {}, nullptr); }

Result<Content> ContentService::UpdateAs(Content c, std::string_view actor) {
  return update(std::move(c), actor, nullptr);
}

Result<Content> ContentService::UpdateIf(Content c, std::string_view actor,
                                         const TagCondition& condition) {
  return update(std::move(c), actor, condition);
}

Result<Content> ContentService::update(Content c, std::string_view actor,
                                       const TagCondition& condition) {
  auto submitted = submittedArticle(std::move(c));
  if (!submitted) return std::unexpected(submitted.error());

  std::unique_lock lock(writerMu_);
  const Content* stored = latest_->find(submitted->Slug);
  if (!stored) return fail(ErrorKind::NotFound, "content not found");
  auto edited =
      editedArticle(std::move(*submitted), *stored, actor, Time::now().truncatedToSecond());
  if (!edited) return std::unexpected(edited.error());
  if (auto holds = conditionHolds(*stored, condition); !holds) {
    return std::unexpected(holds.error());
  }
  // Encoded before anything changes, so an article that cannot be written changes nothing.
  auto revision = updateRevision(*edited);
  if (!revision) return std::unexpected(revision.error());

  IndexedRevisionPtr indexed = indexedRevision(std::move(*revision), *edited);
  Content saved = cloneContent(*edited);
  // A failed write keeps the change in memory; the next successful write carries it.
  if (auto kept = commit(lock, latest_->withArticle(std::move(*edited)), std::move(indexed));
      !kept) {
    return std::unexpected(kept.error());
  }
  return saved;
}

Result<Content> ContentService::Create(Content c, std::string_view author) {
  auto submitted = submittedNewArticle(std::move(c));
  if (!submitted) return std::unexpected(submitted.error());

  std::unique_lock lock(writerMu_);
  const auto taken = [this](std::string_view slug) { return latest_->find(slug) != nullptr; };
  auto created = createdArticle(std::move(*submitted), author, latest_->nextID(),
                                Time::now().truncatedToSecond(), taken);
  if (!created) return std::unexpected(created.error());
  auto revision = createdRevision(*created);
  if (!revision) return std::unexpected(revision.error());

  IndexedRevisionPtr indexed = indexedRevision(std::move(*revision), *created);
  Content saved = cloneContent(*created);
  if (auto kept = commit(lock, latest_->withNewArticle(std::move(*created)), std::move(indexed));
      !kept) {
    return std::unexpected(kept.error());
  }
  return saved;
}

Status ContentService::Delete(std::string_view slug, std::string_view actor,
                              const TagCondition& condition) {
  const auto wanted = wantedSlug(slug);
  if (!wanted) return std::unexpected(wanted.error());

  std::unique_lock lock(writerMu_);
  const Content* stored = latest_->find(*wanted);
  if (!stored) return fail(ErrorKind::NotFound, "content not found");
  if (auto allowed = ownerRule(*stored, actor); !allowed) return allowed;
  if (auto holds = conditionHolds(*stored, condition); !holds) return holds;
  auto revision = deletedRevision(*stored, Time::now().truncatedToSecond());
  if (!revision) return std::unexpected(revision.error());
  // The deletion is listed under the slug with the last snapshot's title and status.
  IndexedRevisionPtr indexed = indexedRevision(std::move(*revision), *stored);
  return commit(lock, latest_->without(stored->ID), std::move(indexed));
}

Status ContentService::commit(std::unique_lock<std::mutex>& lock,
                              std::shared_ptr<const ContentState> next,
                              IndexedRevisionPtr revision) {
  // Whatever can fail (a failed allocation) comes before the change is made, so that a throw
  // leaves the store as it was and no batch waits for it.
  if (!mirror_) {
    publish(next, {&revision, 1});
    latest_ = std::move(next);
    reportHoldings();
    return {};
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
  return awaitWrite(lock, open_);
}

Status ContentService::awaitWrite(std::unique_lock<std::mutex>& lock, std::shared_ptr<Batch> mine) {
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

Status ContentService::writeBatch(std::unique_lock<std::mutex>& lock) {
  // Copied, not taken: they stay unpublished until their state is published, so that a publication
  // that fails leaves them to the next one.
  const std::vector<IndexedRevisionPtr> revisions = unpublished_;
  std::exception_ptr thrown;
  try {
    mirror_->seal();
  } catch (...) {
    thrown = std::current_exception();  // nothing sealed: the next write takes it all
  }
  const std::shared_ptr<const ContentState> state = latest_;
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
    publish(state, revisions);
  }
  unpublished_.erase(unpublished_.begin(),
                     unpublished_.begin() + static_cast<std::ptrdiff_t>(revisions.size()));
  if (thrown) std::rethrow_exception(thrown);
  return result;
}

}  // namespace vemra
