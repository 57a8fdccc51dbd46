#pragma once
// A test double for the endpoints that need a store and a request: a store that holds one article
// with an author, records the updates it is asked for and applies the owner rule to them.
// Requests are built with web_fixture.hpp's builder.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/content_rules.hpp"
#include "store/content_store.hpp"
#include "support/layers.hpp"

namespace vemra::fakes {

// Answers every update by an actor other than the stored author with the owner rule's refusal,
// and every other with the stored article changed by the submitted title, or with `failure` when
// one is set. Its state holds the stored article; creations, removals and history fail.
class RecordingStore final : public ContentStore {
 public:
  Content stored;
  std::optional<std::string> failure;
  ErrorKind failureKind = ErrorKind::BadInput;
  // Every update in arrival order: the submitted article, the actor and whether it came with a
  // condition.
  std::vector<Content> submitted;
  std::vector<std::string> actors;
  std::vector<bool> conditioned;

  std::shared_ptr<const ContentState> snapshot() const override {
    return std::make_shared<const ContentState>(
        std::make_shared<const ContentTables>(),
        std::vector<ContentState::Article>{std::make_shared<const Content>(stored)});
  }
  Result<Content> update(Content c, const Actor& actor, const TagCondition& condition) override {
    submitted.push_back(c);
    actors.push_back(actor.name);
    conditioned.push_back(static_cast<bool>(condition));
    if (!mayChange(stored, actor)) return fail("you can only edit your own content");
    if (failure) return fail(failureKind, *failure);
    Content saved = stored;
    saved.title = c.title;
    return saved;
  }
  Result<Content> create(Content, const Actor&) override { return fail("not used"); }
  Result<Content> restore(std::string_view, const Actor&) override { return fail("not used"); }
  Status purge(std::string_view, const Actor&) override { return fail("not used"); }
  Status remove(std::string_view, const Actor&, const TagCondition&) override {
    return fail("not used");
  }
  Result<std::vector<RevisionSummary>> revisions(std::string_view, std::int64_t,
                                                 std::int64_t) const override {
    return fail("not used");
  }
  Result<RevisionDetail> revision(std::string_view, std::uint64_t) const override {
    return fail("not used");
  }
  Result<StoreCopy> copy() const override { return fail("not used"); }
};

}  // namespace vemra::fakes
