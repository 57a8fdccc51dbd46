#pragma once
// Test doubles for the endpoints that need a store and a request: a store that records the
// updates it is asked for and holds one article with an author, with and without the owner rule.
// Requests are built with web_fixture.hpp's builder.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/content_store.hpp"

namespace vemra::fakes {

// Answers every update with the stored article changed by the submitted title, or with `failure`
// when one is set. Queries are not used by these endpoints and fail.
class RecordingStore : public IContentService {
 public:
  Content stored;
  std::optional<std::string> failure;
  ErrorKind failureKind = ErrorKind::BadInput;
  // Every update in arrival order: the submitted article and, for UpdateAs, the actor.
  std::vector<Content> submitted;
  std::vector<std::optional<std::string>> actors;

  Result<Content> Get(std::string_view) const override { return fail("not used"); }
  Result<std::vector<Content>> List(std::int64_t, std::int64_t, std::string_view, std::string_view,
                                    std::span<const std::string>) const override {
    return fail("not used");
  }
  Result<std::vector<Badge>> ListBadges() const override { return fail("not used"); }
  Result<std::vector<Category>> ListCategories() const override { return fail("not used"); }

  Result<Content> Update(Content c) override { return record(std::move(c), std::nullopt); }

 protected:
  Result<Content> record(Content c, std::optional<std::string> actor) {
    submitted.push_back(c);
    actors.push_back(std::move(actor));
    if (failure) return fail(failureKind, *failure);
    Content saved = stored;
    saved.Title = c.Title;
    return saved;
  }
};

// The same store offering UpdateAs, which refuses an actor other than the stored author.
class OwnerRuleStore final : public RecordingStore, public IUpdateAs {
 public:
  Result<Content> UpdateAs(Content c, std::string_view actor) override {
    if (actor != stored.Author) {
      submitted.push_back(c);
      actors.emplace_back(std::string(actor));
      return fail("you can only edit your own content");
    }
    return record(std::move(c), std::string(actor));
  }
};

}  // namespace vemra::fakes
