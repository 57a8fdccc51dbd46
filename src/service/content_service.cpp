#include "service/content_service.hpp"

#include <exception>
#include <utility>

#include "service/content_origin.hpp"
#include "service/content_rules.hpp"

namespace vemra {

Result<std::shared_ptr<ContentService>> NewContentService(std::vector<Content> seed,
                                                          std::string file) {
  return NewContentService(std::move(seed), std::move(file), realFileSystem());
}

Result<std::shared_ptr<ContentService>> NewContentService(std::vector<Content> seed,
                                                          std::string file, FileSystem& fs) {
  std::unique_ptr<ContentFileMirror> mirror;
  std::shared_ptr<const ContentState> state;
  if (!file.empty()) {
    mirror = std::make_unique<ContentFileMirror>(std::move(file), fs);
    auto loaded = mirror->load();
    if (!loaded) return std::unexpected(loaded.error());
    if (*loaded) state = loadedState(std::move(**loaded));
  }
  if (!state) {
    if (seed.empty()) return fail("no seed content available");
    state = seededState(std::move(seed));
    if (mirror) {
      if (auto written = mirror->write(*state); !written) return std::unexpected(written.error());
    }
  }
  return std::shared_ptr<ContentService>(new ContentService(std::move(state), std::move(mirror)));
}

ContentService::ContentService(std::shared_ptr<const ContentState> initial,
                               std::unique_ptr<ContentFileMirror> mirror)
    : PublishedContent(initial), latest_(std::move(initial)), mirror_(std::move(mirror)) {}

Result<Content> ContentService::Update(Content c) { return update(std::move(c), {}); }

Result<Content> ContentService::UpdateAs(Content c, std::string_view actor) {
  return update(std::move(c), actor);
}

Result<Content> ContentService::update(Content c, std::string_view actor) {
  auto submitted = submittedArticle(std::move(c));
  if (!submitted) return std::unexpected(submitted.error());

  std::unique_lock lock(writerMu_);
  const Content* stored = latest_->find(submitted->Slug);
  if (!stored) return fail(ErrorKind::NotFound, "content not found");
  auto edited =
      editedArticle(std::move(*submitted), *stored, actor, Time::now().truncatedToSecond());
  if (!edited) return std::unexpected(edited.error());
  // Encoded before anything changes, so an article that cannot be written changes nothing.
  auto revision = updateRevision(*edited);
  if (!revision) return std::unexpected(revision.error());

  Content saved = cloneContent(*edited);
  latest_ = latest_->withArticle(std::move(*edited));
  if (!mirror_) {
    publish(latest_);
    return saved;
  }
  mirror_->append(*revision);
  if (!open_) open_ = std::make_shared<Batch>();
  // A failed write keeps the change in memory; the next successful write carries it.
  if (auto written = awaitWrite(lock, open_); !written) return std::unexpected(written.error());
  return saved;
}

Status ContentService::awaitWrite(std::unique_lock<std::mutex>& lock,
                                  std::shared_ptr<Batch> mine) {
  // A batch stops being open only when a writer takes it, and that writer finishes it before the
  // next can start: so one that is neither done nor being written is still the open one.
  writeDone_.wait(lock, [&] { return mine->done || !writing_; });
  if (mine->done) return mine->result;

  writing_ = true;
  open_.reset();  // updates from now on wait for the next write
  mirror_->seal();
  const std::shared_ptr<const ContentState> state = latest_;
  lock.unlock();
  Status result;
  try {
    result = mirror_->write(*state);
  } catch (const std::exception& e) {
    result = fail(ErrorKind::StorageFailure, e.what());
  }
  // Visible whether or not the write succeeded: the change is in effect either way.
  publish(state);
  lock.lock();
  mine->result = result;
  mine->done = true;
  writing_ = false;
  writeDone_.notify_all();
  return result;
}

}  // namespace vemra
