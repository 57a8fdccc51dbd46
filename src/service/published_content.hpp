#pragma once
// The reading half that every store shares: the state readers see, an immutable ContentState
// replaced at one instant, and the queries answered from it, search included (every state
// carries its index). A store derives from it and decides when a new state is published, and
// which revisions become readable with it; readers never wait for an update, a file write or a
// query.
//
// Safe for concurrent use: the lock is held only to copy or replace the pointer.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "service/content.hpp"
#include "service/content_state.hpp"
#include "service/content_store.hpp"
#include "service/revision_index.hpp"

namespace vemra {

class PublishedContent : public IContentService, public IUpdateAs, public ISearchContent {
 public:
  Result<Content> Get(std::string_view slug) const final;
  Result<std::vector<Content>> List(std::int64_t limit, std::int64_t offset,
                                    std::string_view category, std::string_view status,
                                    std::span<const std::string> badges) const final;
  Result<std::vector<Badge>> ListBadges() const final;
  Result<std::vector<Category>> ListCategories() const final;
  Result<std::vector<Content>> Search(std::span<const std::string> words, std::int64_t limit,
                                      std::int64_t offset, std::string_view category,
                                      std::string_view status,
                                      std::span<const std::string> badges) const final;

  // Tells `listener` of every later change of the visible state; it is not kept alive by the
  // store. Call before the store is shared.
  void setListener(std::weak_ptr<IStateListener> listener) { listener_ = std::move(listener); }

 protected:
  explicit PublishedContent(std::shared_ptr<const ContentState> initial)
      : visible_(std::move(initial)) {}

  // The state readers see now.
  std::shared_ptr<const ContentState> visible() const {
    const std::lock_guard lock(visibleMu_);
    return visible_;
  }
  // Makes `state` the visible one, and the revisions it added readable (revealRevisions), telling
  // the listener. Called by one thread at a time, in the order the states were made. All or
  // nothing: when it throws (a failed allocation), nothing was published.
  void publish(std::shared_ptr<const ContentState> state,
               std::span<const IndexedRevisionPtr> revisions);
  // Makes `revisions` readable, just before their state becomes visible: all of them, or none
  // when it throws. A store that keeps no history in memory has nothing to do.
  virtual void revealRevisions(std::span<const IndexedRevisionPtr> /*revisions*/) {}
  // The slug as the store looks for it, or "invalid slug".
  static Result<std::string> wantedSlug(std::string_view slug);

 private:
  mutable std::mutex visibleMu_;
  std::shared_ptr<const ContentState> visible_;
  std::weak_ptr<IStateListener> listener_;
};

}  // namespace vemra
