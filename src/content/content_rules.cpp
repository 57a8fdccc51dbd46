#include "content/content_rules.hpp"

#include <string>
#include <utility>

#include "json/json_writer.hpp"
#include "base/text.hpp"
#include "content/content_json.hpp"
#include "content/content_slug.hpp"

namespace vemra::content {
namespace {

constexpr std::string_view kPublished = "published";

// Status, its published flag and the badge list in normal form.
void normalizeStatusAndBadges(Content& c) {
  c.Badges = normalizeBadges(badgesOf(c));
  c.Status = normalizeStatus(c.Status);
  c.Published = c.Status == kPublished;
}

bool withinBounds(const Content& c) {
  return c.Title.size() <= kMaxTitleBytes && c.Summary.size() <= kMaxSummaryBytes &&
         c.Body.size() <= kMaxBodyBytes && badgesOf(c).size() <= kMaxBadges;
}

// A publication without a publication time is published `now`; anything else has none.
void stampPublication(Content& c, const Time& now) {
  if (!c.Published) {
    c.PublishedAt.reset();
  } else if (!c.PublishedAt) {
    c.PublishedAt = now;
  }
}

// The revision `operation` of `article` stamped `at`: the article's compact JSON.
Result<contentRevision> revisionOf(const Content& article, std::string_view operation,
                                   const Time& at) {
  contentRevision revision{article.ID, std::string(operation), at, {}};
  revision.Snapshot.reserve(article.Title.size() + article.Summary.size() + article.Body.size() +
                            512);
  json::Writer writer(revision.Snapshot);
  writeContent(writer, article);
  if (!writer.ok()) return fail(ErrorKind::BadInput, std::string(kUnencodableTime));
  return revision;
}

}  // namespace

Content seededArticle(Content c, std::uint64_t id, const Time& now) {
  c.ID = id;
  c.Category = normalizeCategory(c.Category);
  normalizeStatusAndBadges(c);
  if (c.CreatedAt.isZero()) c.CreatedAt = now;
  if (c.UpdatedAt.isZero()) c.UpdatedAt = c.CreatedAt;
  return c;
}

Content loadedArticle(Content c, std::uint64_t id) {
  c.ID = id;
  c.Category = normalizeCategory(c.Category);
  normalizeStatusAndBadges(c);
  if (!c.Published) c.PublishedAt.reset();
  return c;
}

Result<Content> submittedArticle(Content c) {
  c.Slug = text::trimLower(c.Slug);
  if (!validSlug(c.Slug) || text::trim(c.Title).empty() || text::trim(c.Body).empty()) {
    return fail(ErrorKind::BadInput, "invalid content");
  }
  normalizeStatusAndBadges(c);
  if (!withinBounds(c)) return fail(ErrorKind::BadInput, "content too large");
  return c;
}

Result<Content> editedArticle(Content submitted, const Content& stored, std::string_view actor,
                              const Time& now) {
  // Only an old content file holds such an article: it stays as it is.
  if (isReservedSlug(stored.Slug)) return fail(ErrorKind::Conflict, std::string(kSlugTaken));
  if (auto allowed = ownerRule(stored, actor); !allowed) return std::unexpected(allowed.error());
  Content c = std::move(submitted);
  c.ID = stored.ID;
  c.CreatedAt = stored.CreatedAt;
  c.Author = stored.Author;
  c.Category = normalizeCategory(stored.Category);
  c.UpdatedAt = now;
  // The stored publication time is never consulted: publishing again without one re-dates.
  stampPublication(c, now);
  return c;
}

Result<NewArticle> submittedNewArticle(Content c) {
  const bool slugMade = text::trim(c.Slug).empty();
  if (slugMade) c.Slug = slugFromTitle(c.Title);
  auto submitted = submittedArticle(std::move(c));
  if (!submitted) return std::unexpected(submitted.error());
  return NewArticle{std::move(*submitted), slugMade};
}

Result<Content> createdArticle(NewArticle submitted, std::string_view author, std::uint64_t id,
                               const Time& now,
                               const std::function<bool(std::string_view)>& taken) {
  Content c = std::move(submitted.content);
  const auto unavailable = [&taken](std::string_view slug) {
    return isReservedSlug(slug) || taken(slug);
  };
  if (submitted.slugMade) {
    c.Slug = freeSlug(c.Slug, unavailable);
  } else if (unavailable(c.Slug)) {
    return fail(ErrorKind::Conflict, std::string(kSlugTaken));
  }
  c.ID = id;
  c.Author = author;
  c.Category = normalizeCategory(c.Category);
  c.CreatedAt = now;
  c.UpdatedAt = now;
  stampPublication(c, now);
  return c;
}

Status ownerRule(const Content& stored, std::string_view actor) {
  if (!actor.empty() && actor != stored.Author) {
    return fail(ErrorKind::NotAllowed, std::string(kNotOwner));
  }
  return {};
}

Status conditionHolds(const Content& stored, const TagCondition& condition) {
  if (condition && !condition(articleTag(stored))) {
    return fail(ErrorKind::Changed, std::string(kContentChanged));
  }
  return {};
}

Result<contentRevision> updateRevision(const Content& saved) {
  return revisionOf(saved, kUpdated, saved.UpdatedAt);
}

Result<contentRevision> createdRevision(const Content& created) {
  return revisionOf(created, kCreated, created.CreatedAt);
}

Result<contentRevision> deletedRevision(const Content& stored, const Time& now) {
  return revisionOf(stored, kDeleted, now);
}

Result<Planned> planUpdate(const Content* stored, Content submitted, std::string_view actor,
                           const TagCondition& condition, const Time& now) {
  if (!stored) return fail(ErrorKind::NotFound, "content not found");
  auto edited = editedArticle(std::move(submitted), *stored, actor, now);
  if (!edited) return std::unexpected(edited.error());
  if (auto holds = conditionHolds(*stored, condition); !holds) {
    return std::unexpected(holds.error());
  }
  // Encoded before anything changes, so an article that cannot be written changes nothing.
  auto revision = updateRevision(*edited);
  if (!revision) return std::unexpected(revision.error());
  return Planned{std::move(*edited), std::move(*revision)};
}

Result<Planned> planCreate(NewArticle submitted, std::string_view author, std::uint64_t id,
                           const Time& now, const std::function<bool(std::string_view)>& taken) {
  auto created = createdArticle(std::move(submitted), author, id, now, taken);
  if (!created) return std::unexpected(created.error());
  auto revision = createdRevision(*created);
  if (!revision) return std::unexpected(revision.error());
  return Planned{std::move(*created), std::move(*revision)};
}

Result<Planned> planRemove(const Content* stored, std::string_view actor,
                           const TagCondition& condition, const Time& now) {
  if (!stored) return fail(ErrorKind::NotFound, "content not found");
  if (auto allowed = ownerRule(*stored, actor); !allowed) return std::unexpected(allowed.error());
  if (auto holds = conditionHolds(*stored, condition); !holds) {
    return std::unexpected(holds.error());
  }
  auto revision = deletedRevision(*stored, now);
  if (!revision) return std::unexpected(revision.error());
  return Planned{cloneContent(*stored), std::move(*revision)};
}

}  // namespace vemra::content
