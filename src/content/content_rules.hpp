#pragma once
// The rules that decide what an article becomes, as pure functions shared by every store: how a
// seed article and an article read from the content file are taken in, what an update may
// change, and the revision an update leaves. None reads the clock, holds state or takes a lock;
// the caller passes the time it stamps.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/error.hpp"
#include "base/time.hpp"
#include "content/content.hpp"
#include "content/content_tag.hpp"

namespace vemra::content {

// What an update may submit, bounded so that one client cannot make every reader and every
// write of the content file carry megabytes: a title is a line, a summary a paragraph, a body
// a long article; 50 distinct badges (counted after normalisation, so that repeats and blanks
// cost nothing) are more than any filter needs. Existing files and the seed are not bounded:
// they must keep loading.
inline constexpr std::size_t kMaxTitleBytes = 1000;
inline constexpr std::size_t kMaxSummaryBytes = 10'000;
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
inline constexpr std::size_t kMaxBadges = 50;

// A seed article as the store keeps it: numbered `id`, category, badges and status normalised,
// a zero creation time stamped `now` and a zero update time set to the creation time.
Content seededArticle(Content c, std::uint64_t id, const Time& now);

// An article read from the content file as the store keeps it: numbered `id`, its slug as
// written, status, category and badges normalised, no publication time unless published.
Content loadedArticle(Content c, std::uint64_t id);

// A submitted article in normal form: slug trimmed and lower-cased, badges and status
// normalised. Errors (bad input): "invalid content" for a slug that fails the slug rule or a
// blank title or body; "content too large" past the bounds above.
Result<Content> submittedArticle(Content c);

// What a normalised submission makes of the stored article with its slug: text, status and
// badges change; id, creation time, author and category stay; the update time is `now`, and so is
// the publication time of a publication that submits none. A stored article whose slug is
// reserved (kReservedSlugs: only an old content file holds one) is refused (a conflict) with
// kSlugTaken: it would be saved under that slug again. An actor the owner rule refuses is refused
// (not allowed) with "you can only edit your own content".
Result<Content> editedArticle(Content submitted, const Content& stored, const Actor& actor,
                              const Time& now);

// The revision an update of `saved` by `actor` appends: its compact JSON (an empty badge list as
// []), stamped with its update time and the actor's name. Fails (bad input) when a time of the
// article cannot be written, before anything changed.
Result<ContentRevision> updateRevision(const Content& saved, const Actor& actor);

// The fixed texts of refusals that endpoints answer with statuses of their own.
inline constexpr std::string_view kNotOwner = "you can only edit your own content";
inline constexpr std::string_view kSlugTaken = "slug already exists";
inline constexpr std::string_view kContentChanged = "content changed";

// A submitted new article in normal form, and whether its slug was made from its title (rather
// than given, when a taken one is refused instead of numbered).
struct NewArticle {
  Content content;
  bool slugMade = false;
};

// A submission for a new article, checked as an update's (submittedArticle); a blank slug is
// made from the title first.
Result<NewArticle> submittedNewArticle(Content c);

// What a new article becomes: numbered `id`, authored by `author`'s name, category normalised,
// created and updated `now`, published `now` when published without a publication time. A given
// slug that is `taken` or reserved (kReservedSlugs) is refused (a conflict) with kSlugTaken; a made
// one is numbered until it is neither, from past the last number its base was given
// (`lastNumber`, when known: see freeSlug).
using SlugTaken = std::function<bool(std::string_view)>;
using LastSlugNumber = std::function<std::uint64_t(std::string_view base)>;
Result<Content> createdArticle(NewArticle submitted, const Actor& author, std::uint64_t id,
                               const Time& now, const SlugTaken& taken,
                               const LastSlugNumber& lastNumber = nullptr);

// The one permission rule of every write: an editor may change any article, anyone else only
// their own; a write without identity (an empty name) passes. Readers' views of what a person
// may do (the session's role) follow the same rule.
bool mayChange(const Content& article, const Actor& actor);

// The owner rule: mayChange, or refused (not allowed) with kNotOwner.
Status ownerRule(const Content& stored, const Actor& actor);

// Whether a change of `stored` may go ahead under `condition` (see TagCondition); refused (the
// article changed) with kContentChanged.
Status conditionHolds(const Content& stored, const TagCondition& condition);

// The operations a revision records.
inline constexpr std::string_view kUpdated = "updated";
inline constexpr std::string_view kCreated = "created";
inline constexpr std::string_view kDeleted = "deleted";
inline constexpr std::string_view kRestored = "restored";
// The tombstone a shared store leaves of a purged slug, so that other instances drop it too: no
// history shows it, and it holds no snapshot.
inline constexpr std::string_view kPurged = "purged";

// The revisions that a creation and a retirement append: the created article stamped with its
// creation time; the last state of the retired one stamped `now`; each with the actor's name.
// Errors as updateRevision.
Result<ContentRevision> createdRevision(const Content& created, const Actor& actor);
Result<ContentRevision> deletedRevision(const Content& stored, const Actor& actor, const Time& now);

// What a write makes: the article as it is to be kept (for a removal, its last state) and the
// revision it appends.
struct Planned {
  Content article;
  ContentRevision revision;
};

// The whole rule sequence of each write, as every store runs it between finding (or locking) the
// stored article and keeping the result. A null `stored` is refused (not found) with "content not
// found"; `now` stamps what changes.
// An update of `stored` by a normalised submission (submittedArticle): editedArticle, then the
// condition, then the revision "updated".
Result<Planned> planUpdate(const Content* stored, Content submitted, const Actor& actor,
                           const TagCondition& condition, const Time& now);
// A new article (createdArticle), then the revision "created".
Result<Planned> planCreate(NewArticle submitted, const Actor& author, std::uint64_t id,
                           const Time& now, const SlugTaken& taken,
                           const LastSlugNumber& lastNumber = nullptr);
// The removal of `stored`: the owner rule, then the condition, then the revision "deleted".
Result<Planned> planRemove(const Content* stored, const Actor& actor, const TagCondition& condition,
                           const Time& now);

// What a retired article's history last says of it, for bringing it back.
struct LastRevision {
  std::string operation;  // of the slug's newest revision
  Content article;        // as that revision recorded it
};

// Bringing a retired article back under its slug: refused (a conflict) with kSlugTaken when an
// article holds the slug now; (not found) "content not found" when the slug's history does not
// end in a deletion (`last` null: it has none); the owner rule. The article is the last state,
// its author, creation and publication times kept, numbered `id`, updated `now`; the revision
// "restored" records it.
Result<Planned> planRestore(const Content* live, const LastRevision* last, const Actor& actor,
                            std::uint64_t id, const Time& now);

// Purging a slug: the article under it (if any) and every revision of it leave the store for
// good. Only an editor may: anyone else is refused (not allowed) with kNotOwner, before anything
// about the slug is told; then (not found) "content not found" when the slug has neither an
// article nor a history (`held` false).
Status planPurge(bool held, const Actor& actor);

// The error of a record whose time cannot be written (a year outside 0 to 9999).
inline constexpr std::string_view kUnencodableTime = "json: time year outside of range [0,9999]";

}  // namespace vemra::content
