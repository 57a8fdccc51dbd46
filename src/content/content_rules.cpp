/*
 * Works out what each write makes of an article and leaves the storing to the caller. A submission
 * first passes submittedArticle or submittedNewArticle, which check and normalise it; a plan
 * function then applies the permission and conflict rules, builds the resulting article and
 * encodes its revision. Both come back together as a Planned, so a refusal or an encoding failure
 * at any step leaves the caller with nothing to keep.
 */
#include "content/content_rules.hpp"

#include <string>
#include <utility>

#include "base/text.hpp"
#include "content/content_json.hpp"
#include "content/content_slug.hpp"
#include "json/json_writer.hpp"

namespace vemra::content {
namespace {

constexpr std::string_view kPublished = "published";

// Status, its published flag and the badge list in normal form.
void normalizeStatusAndBadges(Content& c) {
  c.badges = normalizeBadges(badgesOf(c));
  c.status = normalizeStatus(c.status);
  // The incoming flag is overwritten: the normalised status alone decides, and stampPublication
  // and loadedArticle rely on that.
  c.published = c.status == kPublished;
}

// Sizes are in bytes, not characters, and the limits are inclusive: a title of 1000 bytes passes,
// one of 1001 fails. The badge count is only meaningful once the list is normalised.
bool withinBounds(const Content& c) {
  return c.title.size() <= kMaxTitleBytes && c.summary.size() <= kMaxSummaryBytes &&
         c.body.size() <= kMaxBodyBytes && badgesOf(c).size() <= kMaxBadges;
}

// A publication without a publication time is published `now`; anything else has none.
void stampPublication(Content& c, const Time& now) {
  // Reads the published flag, so the status has to be normalised before this runs. A publication
  // time already present on a published article is kept.
  if (!c.published) {
    c.publishedAt.reset();
  } else if (!c.publishedAt) {
    c.publishedAt = now;
  }
}

// The revision `operation` of `article` by `actor` stamped `at`: the article's compact JSON.
Result<ContentRevision> revisionOf(const Content& article, std::string_view operation,
                                   const Actor& actor, const Time& at) {
  ContentRevision revision{article.id, std::string(operation), at, {}, actor.name};
  // Room for the three texts plus 512 bytes for the other members; this is an estimate, and JSON
  // escapes may make the string grow past it.
  revision.snapshot.reserve(article.title.size() + article.summary.size() + article.body.size() +
                            512);
  json::Writer writer(revision.snapshot);
  writeContent(writer, article);
  if (!writer.ok()) return fail(ErrorKind::BadInput, std::string(kUnencodableTime));
  return revision;
}

}  // namespace

Content seededArticle(Content c, std::uint64_t id, const Time& now) {
  c.id = id;
  c.category = normalizeCategory(c.category);
  normalizeStatusAndBadges(c);
  // Creation time first, because the next line copies it: with both zero, both become `now`.
  if (c.createdAt.isZero()) c.createdAt = now;
  if (c.updatedAt.isZero()) c.updatedAt = c.createdAt;
  return c;
}

Content loadedArticle(Content c, std::uint64_t id) {
  c.id = id;
  c.category = normalizeCategory(c.category);
  normalizeStatusAndBadges(c);
  // Times are only removed here, never made up: a published article without a publication time
  // stays undated, as no current time is passed in.
  if (!c.published) c.publishedAt.reset();
  return c;
}

Result<Content> submittedArticle(Content c) {
  c.slug = text::trimLower(c.slug);
  // Trimming serves only the blank test; title and body are kept with their outer white space.
  if (!validSlug(c.slug) || text::trim(c.title).empty() || text::trim(c.body).empty()) {
    return fail(ErrorKind::BadInput, "invalid content");
  }
  normalizeStatusAndBadges(c);
  if (!withinBounds(c)) return fail(ErrorKind::BadInput, "content too large");
  return c;
}

Result<Content> editedArticle(Content submitted, const Content& stored, const Actor& actor,
                              const Time& now) {
  // Only an old content file holds such an article: it stays as it is.
  if (isReservedSlug(stored.slug)) return fail(ErrorKind::Conflict, std::string(kSlugTaken));
  // Judged by the stored author; the author named in the submission has no say and is overwritten
  // below.
  if (auto allowed = ownerRule(stored, actor); !allowed) return std::unexpected(allowed.error());
  // Starts from the submission and puts back what an update may not change, so a member added to
  // Content is taken from the client unless it is restored here as well.
  Content c = std::move(submitted);
  c.id = stored.id;
  c.createdAt = stored.createdAt;
  c.author = stored.author;
  c.category = normalizeCategory(stored.category);
  c.updatedAt = now;
  // The stored publication time is never consulted: publishing again without one re-dates.
  stampPublication(c, now);
  return c;
}

Result<NewArticle> submittedNewArticle(Content c) {
  // Noted before the slug is filled in, since afterwards a made slug looks just like a given one.
  // The made slug still goes through submittedArticle's checks.
  const bool slugMade = text::trim(c.slug).empty();
  if (slugMade) c.slug = slugFromTitle(c.title);
  auto submitted = submittedArticle(std::move(c));
  if (!submitted) return std::unexpected(submitted.error());
  return NewArticle{std::move(*submitted), slugMade};
}

Result<Content> createdArticle(NewArticle submitted, const Actor& author, std::uint64_t id,
                               const Time& now, const SlugTaken& taken,
                               const LastSlugNumber& lastNumber) {
  Content c = std::move(submitted.content);
  const auto unavailable = [&taken](std::string_view slug) {
    return isReservedSlug(slug) || taken(slug);
  };
  if (submitted.slugMade) {
    // An empty std::function throws when called, so a missing lastNumber is replaced by 0.
    c.slug = freeSlug(c.slug, unavailable, lastNumber ? lastNumber(c.slug) : 0);
  } else if (unavailable(c.slug)) {
    return fail(ErrorKind::Conflict, std::string(kSlugTaken));
  }
  c.id = id;
  c.author = author.name;
  c.category = normalizeCategory(c.category);
  c.createdAt = now;
  c.updatedAt = now;
  stampPublication(c, now);
  return c;
}

bool mayChange(const Content& article, const Actor& actor) {
  // An article without an author can be changed by an editor or a nameless actor, but not by a
  // named non-editor, whose name never equals the empty one.
  return actor.editor || actor.name.empty() || actor.name == article.author;
}

Status ownerRule(const Content& stored, const Actor& actor) {
  if (!mayChange(stored, actor)) {
    return fail(ErrorKind::NotAllowed, std::string(kNotOwner));
  }
  return {};
}

Status conditionHolds(const Content& stored, const TagCondition& condition) {
  // Without a condition the tag is not even computed.
  if (condition && !condition(articleTag(stored))) {
    return fail(ErrorKind::Changed, std::string(kContentChanged));
  }
  return {};
}

Result<ContentRevision> updateRevision(const Content& saved, const Actor& actor) {
  return revisionOf(saved, kUpdated, actor, saved.updatedAt);
}

Result<ContentRevision> createdRevision(const Content& created, const Actor& actor) {
  return revisionOf(created, kCreated, actor, created.createdAt);
}

Result<ContentRevision> deletedRevision(const Content& stored, const Actor& actor,
                                        const Time& now) {
  // Stamped with the time of the deletion, while the snapshot keeps the article's own last update
  // time.
  return revisionOf(stored, kDeleted, actor, now);
}

Result<Planned> planUpdate(const Content* stored, Content submitted, const Actor& actor,
                           const TagCondition& condition, const Time& now) {
  if (!stored) return fail(ErrorKind::NotFound, "content not found");
  auto edited = editedArticle(std::move(submitted), *stored, actor, now);
  if (!edited) return std::unexpected(edited.error());
  // Tested against the stored article, not the edited one, whose new update time and text are not
  // what the client last saw. It follows the owner rule, so an actor who may not edit is told that
  // rather than that the content changed.
  if (auto holds = conditionHolds(*stored, condition); !holds) {
    return std::unexpected(holds.error());
  }
  // Encoded before anything changes, so an article that cannot be written changes nothing.
  auto revision = updateRevision(*edited, actor);
  if (!revision) return std::unexpected(revision.error());
  return Planned{std::move(*edited), std::move(*revision)};
}

Result<Planned> planCreate(NewArticle submitted, const Actor& author, std::uint64_t id,
                           const Time& now, const SlugTaken& taken,
                           const LastSlugNumber& lastNumber) {
  auto created = createdArticle(std::move(submitted), author, id, now, taken, lastNumber);
  if (!created) return std::unexpected(created.error());
  // Encoded while `created` is still whole; it is moved into the result only afterwards. The
  // author is also the actor the revision names.
  auto revision = createdRevision(*created, author);
  if (!revision) return std::unexpected(revision.error());
  return Planned{std::move(*created), std::move(*revision)};
}

Result<Planned> planRemove(const Content* stored, const Actor& actor, const TagCondition& condition,
                           const Time& now) {
  if (!stored) return fail(ErrorKind::NotFound, "content not found");
  if (auto allowed = ownerRule(*stored, actor); !allowed) return std::unexpected(allowed.error());
  if (auto holds = conditionHolds(*stored, condition); !holds) {
    return std::unexpected(holds.error());
  }
  auto revision = deletedRevision(*stored, actor, now);
  if (!revision) return std::unexpected(revision.error());
  // A copy, because `stored` still belongs to the caller and is left untouched.
  return Planned{cloneContent(*stored), std::move(*revision)};
}

Result<Planned> planRestore(const Content* live, const LastRevision* last, const Actor& actor,
                            std::uint64_t id, const Time& now) {
  if (live) return fail(ErrorKind::Conflict, std::string(kSlugTaken));
  // Only the newest operation counts: a slug deleted, restored and then updated has nothing to
  // bring back.
  if (!last || last->operation != kDeleted) return fail(ErrorKind::NotFound, "content not found");
  if (auto allowed = ownerRule(last->article, actor); !allowed) {
    return std::unexpected(allowed.error());
  }
  // The recorded state is normalised like an article from the content file and takes the id given
  // here, not the one it had before deletion.
  Content c = loadedArticle(last->article, id);
  // Set before the revision is encoded, so that the snapshot carries the same update time as the
  // article returned.
  c.updatedAt = now;
  auto revision = revisionOf(c, kRestored, actor, now);
  if (!revision) return std::unexpected(revision.error());
  return Planned{std::move(c), std::move(*revision)};
}

Status planPurge(bool held, const Actor& actor) {
  // Stricter than mayChange: neither the article's own author nor a nameless actor passes without
  // being an editor.
  if (!actor.editor) return fail(ErrorKind::NotAllowed, std::string(kNotOwner));
  if (!held) return fail(ErrorKind::NotFound, "content not found");
  return {};
}

}  // namespace vemra::content
