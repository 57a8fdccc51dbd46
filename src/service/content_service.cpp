#include "service/content_service.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/store_metrics.hpp"
#include "platform/text.hpp"
#include "service/content_query.hpp"
#include "service/content_rules.hpp"

namespace vemra {
namespace {

// The first state of a store: the articles in store order, the badges they carry as the known
// ones.
std::shared_ptr<const ContentState> firstState(std::shared_ptr<ContentTables> tables,
                                               std::vector<Content> items) {
  std::vector<std::string_view> badges;
  for (const Content& item : items) {
    for (const std::string& badge : badgesOf(item)) badges.push_back(badge);
  }
  std::sort(badges.begin(), badges.end());
  badges.erase(std::unique(badges.begin(), badges.end()), badges.end());
  // The views point into items: take the names before sorting moves the articles.
  tables->knownBadges.assign(badges.begin(), badges.end());
  sortContent(items);
  std::vector<ContentState::Article> articles;
  articles.reserve(items.size());
  for (Content& item : items) articles.push_back(std::make_shared<const Content>(std::move(item)));
  return std::make_shared<const ContentState>(std::move(tables), std::move(articles));
}

std::shared_ptr<const ContentState> seededState(std::vector<Content> seed) {
  auto tables = std::make_shared<ContentTables>();
  const Time now = Time::now();
  std::uint64_t id = 0;
  for (Content& c : seed) {
    c = seededArticle(std::move(c), ++id, now);
    if (c.Category.empty()) continue;
    // Categories are listed in the order they are first met.
    if (auto [entry, added] = tables->categories.try_emplace(c.Category); added) {
      entry->second = categoryDisplay(c.Category);
      tables->categoryOrder.push_back(c.Category);
    }
  }
  return firstState(std::move(tables), std::move(seed));
}

// Ids are file positions; the categories are the file's table, listed by slug.
std::shared_ptr<const ContentState> loadedState(StoredFile stored) {
  auto tables = std::make_shared<ContentTables>();
  tables->categories = std::move(stored.Categories);
  for (const auto& entry : tables->categories) tables->categoryOrder.push_back(entry.first);
  std::uint64_t id = 0;
  for (Content& c : stored.Articles) c = loadedArticle(std::move(c), ++id);
  return firstState(std::move(tables), std::move(stored.Articles));
}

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
  if (!file.empty()) {
    mirror = std::make_unique<ContentFileMirror>(std::move(file), fs, metrics);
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
  return std::shared_ptr<ContentService>(
      new ContentService(std::move(state), std::move(mirror), metrics));
}

ContentService::ContentService(std::shared_ptr<const ContentState> initial,
                               std::unique_ptr<ContentFileMirror> mirror, StoreMetrics* metrics)
    : visible_(initial),
      latest_(std::move(initial)),
      mirror_(std::move(mirror)),
      metrics_(metrics) {
  reportHoldings();
}

void ContentService::reportHoldings() const {
  if (metrics_ == nullptr) return;
  metrics_->setHoldings(latest_->items().size(), mirror_ ? mirror_->revisions() : 0);
}

Result<std::vector<Content>> ContentService::List(std::int64_t limit, std::int64_t offset,
                                                  std::string_view category,
                                                  std::string_view status,
                                                  std::span<const std::string> badges) const {
  const PageQuery q = pageQuery(limit, offset, category, status, badges);
  const auto state = visible();
  std::vector<Content> result;
  visitPage(q, state->items(), [&](const Content& item) {
    if (result.empty()) result.reserve(std::min(q.limit, state->items().size()));
    result.push_back(cloneContent(item));
  });
  return result;
}

Result<std::vector<Category>> ContentService::ListCategories() const {
  return visible()->categories();
}

Result<std::vector<Badge>> ContentService::ListBadges() const { return visible()->badges(); }

Result<Content> ContentService::Get(std::string_view slug) const {
  const std::string wanted = text::trimLower(slug);
  if (!validSlug(wanted)) return fail(ErrorKind::BadInput, "invalid slug");
  const auto state = visible();
  if (const Content* item = state->find(wanted)) return cloneContent(*item);
  return fail(ErrorKind::NotFound, "content not found");
}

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
  if (mirror_) mirror_->append(*revision);
  reportHoldings();
  if (!mirror_) {
    publish(latest_);
    return saved;
  }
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

void ContentService::publish(std::shared_ptr<const ContentState> state) {
  const auto change = [&] {
    const std::lock_guard lock(visibleMu_);
    visible_.swap(state);
  };
  if (const auto listener = listener_.lock()) {
    listener->whileChanging(change);
  } else {
    change();
  }
}

}  // namespace vemra
