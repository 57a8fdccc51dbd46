/*
 * Decides article visibility from status, publication time and viewer, and numbers the successive
 * anonymous views of a state.
 */
#include "content/visibility.hpp"

namespace vemra::content {
namespace {

bool unpublishedWork(const Content& article) {
  return article.status == "draft" || article.status == "review";
}

bool scheduled(const Content& article, const Time& now) {
  return article.publishedAt && *article.publishedAt > now;
}

}  // namespace

bool publiclyVisible(const Content& article, const Time& now) {
  return !unpublishedWork(article) && !scheduled(article, now);
}

bool maySee(const Content& article, const Viewer& viewer) {
  // Without the empty-name test, an anonymous viewer would match an article whose author is empty.
  if (viewer.editor || (!viewer.name.empty() && viewer.name == article.author)) return true;
  if (viewer.draftsPublic) return !scheduled(article, viewer.now);
  return publiclyVisible(article, viewer.now);
}

bool seesPrivateWork(const Viewer& viewer) { return viewer.editor || !viewer.name.empty(); }

std::uint64_t VisibilityEpoch::at(const ContentState& state, const Time& now) {
  const std::lock_guard lock(mu_);
  // The cached epoch holds only while `now` is before `next_`; at the exact instant scheduled()
  // turns false, so the articles are scanned again for the next time due.
  if (known_ && version_ == state.version() && (!next_ || now < *next_)) return epoch_;
  next_.reset();
  for (const auto& article : state.items()) {
    if (scheduled(*article, now) && (!next_ || *article->publishedAt < *next_)) {
      next_ = article->publishedAt;
    }
  }
  known_ = true;
  version_ = state.version();
  return ++epoch_;
}

}  // namespace vemra::content
