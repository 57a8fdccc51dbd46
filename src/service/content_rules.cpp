/*
 * Brings articles from the seed, a content file or a submission into the one form the store keeps.
 * An update passes through submittedArticle, which needs no stored data, then editedArticle, which
 * merges it with the stored article, then updateRevision, which encodes the result for the
 * history. Nothing here holds state or reads a clock: the caller passes in the time.
 */
#include "service/content_rules.hpp"

#include <string>
#include <utility>

#include "platform/json_writer.hpp"
#include "platform/text.hpp"
#include "service/content_json.hpp"

namespace vemra {
namespace {

constexpr std::string_view kPublished = "published";

// Status, its published flag and the badge list in normal form.
void normalizeStatusAndBadges(Content& c) {
  c.Badges = normalizeBadges(badgesOf(c));
  c.Status = normalizeStatus(c.Status);
  // Derived after the status is normalised, so a flag that came with the article never counts.
  c.Published = c.Status == kPublished;
}

bool withinBounds(const Content& c) {
  return c.Title.size() <= kMaxTitleBytes && c.Summary.size() <= kMaxSummaryBytes &&
         c.Body.size() <= kMaxBodyBytes && badgesOf(c).size() <= kMaxBadges;
}

}  // namespace

Content seededArticle(Content c, std::uint64_t id, const Time& now) {
  c.ID = id;
  c.Category = normalizeCategory(c.Category);
  normalizeStatusAndBadges(c);
  // Creation comes first because the update time falls back to it: a seed with only a creation
  // time gets that as its update time, not now.
  if (c.CreatedAt.isZero()) c.CreatedAt = now;
  if (c.UpdatedAt.isZero()) c.UpdatedAt = c.CreatedAt;
  return c;
}

Content loadedArticle(Content c, std::uint64_t id) {
  c.ID = id;
  c.Category = normalizeCategory(c.Category);
  normalizeStatusAndBadges(c);
  // Times from the file are otherwise kept as they are, even zero ones.
  if (!c.Published) c.PublishedAt.reset();
  return c;
}

Result<Content> submittedArticle(Content c) {
  c.Slug = text::trimLower(c.Slug);
  // Title and body are trimmed only to test for emptiness; they are stored, and measured by
  // withinBounds, with their outer spaces.
  if (!validSlug(c.Slug) || text::trim(c.Title).empty() || text::trim(c.Body).empty()) {
    return fail(ErrorKind::BadInput, "invalid content");
  }
  normalizeStatusAndBadges(c);
  if (!withinBounds(c)) return fail(ErrorKind::BadInput, "content too large");
  return c;
}

Result<Content> editedArticle(Content submitted, const Content& stored, std::string_view actor,
                              const Time& now) {
  if (!actor.empty() && actor != stored.Author) {
    return fail(ErrorKind::NotAllowed, "you can only edit your own content");
  }
  // The submission supplies text, status and badges; the fields set next come from the store, so a
  // submission cannot change them.
  Content c = std::move(submitted);
  c.ID = stored.ID;
  c.CreatedAt = stored.CreatedAt;
  c.Author = stored.Author;
  c.Category = normalizeCategory(stored.Category);
  c.UpdatedAt = now;
  // The stored publication time is never consulted: publishing again without one re-dates.
  if (!c.Published) {
    c.PublishedAt.reset();
  } else if (!c.PublishedAt) {
    c.PublishedAt = now;
  }
  return c;
}

Result<contentRevision> updateRevision(const Content& saved) {
  contentRevision revision{saved.ID, "updated", saved.UpdatedAt, {}};
  // The extra 512 bytes are room for what surrounds the texts; a longer snapshot just grows the
  // string.
  revision.Snapshot.reserve(saved.Title.size() + saved.Summary.size() + saved.Body.size() + 512);
  json::Writer writer(revision.Snapshot);
  writeContent(writer, saved);
  if (!writer.ok()) return fail(ErrorKind::BadInput, std::string(kUnencodableTime));
  return revision;
}

}  // namespace vemra
