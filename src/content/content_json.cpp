/*
 * Maps articles, revisions and list entries to JSON and back. All article forms go through
 * writeArticle, where a Form value decides the differences, and all reading goes through
 * readRecord, which matches members against a key table and passes the key's index to a switch
 * that fills the field. The content file and the journal share the revision functions, so a change
 * to that form affects both.
 */
#include "content/content_json.hpp"

#include <array>

namespace vemra::content {
namespace {

// The article's keys in declaration order; "id" first, so the file form is the rest.
enum ContentKey : std::size_t {
  kID,
  kSlug,
  kTitle,
  kSummary,
  kBody,
  kStatus,
  kPublished,
  kCategory,
  kBadges,
  kAuthor,
  kPublishedAt,
  kCreatedAt,
  kUpdatedAt,
  // Sizes kContentKeys, so it has to remain the last enumerator.
  kContentKeyCount
};

// Entry i must be the name of enumerator i, because readRecord hands the index straight to
// readContentField. A new key needs an enumerator, a name at the same place and a case there; a
// forgotten name still compiles and leaves an empty last entry.
constexpr std::array<std::string_view, kContentKeyCount> kContentKeys{
    "id",       "slug",   "title",  "summary",     "body",      "status",   "published",
    "category", "badges", "author", "publishedAt", "createdAt", "updatedAt"};

// readRevisionField uses these positions as plain numbers, so reordering the names means
// renumbering its cases.
constexpr std::array<std::string_view, 5> kRevisionKeys{"contentId", "operation", "createdAt",
                                                        "snapshot", "actor"};

bool readContentField(std::size_t key, const json::Value& v, Content& c) {
  switch (key) {
    case kID:
      return json::readUnsigned(v, c.id);
    case kSlug:
      return json::readString(v, c.slug);
    case kTitle:
      return json::readString(v, c.title);
    case kSummary:
      return json::readString(v, c.summary);
    case kBody:
      return json::readString(v, c.body);
    case kStatus:
      return json::readString(v, c.status);
    case kPublished:
      return json::readBool(v, c.published);
    case kCategory:
      return json::readString(v, c.category);
    case kBadges:
      return json::readStringList(v, c.badges);
    case kAuthor:
      return json::readString(v, c.author);
    case kPublishedAt:
      return json::readOptionalTime(v, c.publishedAt);
    case kCreatedAt:
      return json::readTime(v, c.createdAt);
    case kUpdatedAt:
      return json::readTime(v, c.updatedAt);
    default:
      return false;
  }
}

bool readRevisionField(std::size_t key, const json::Value& v, ContentRevision& r) {
  switch (key) {
    case 0:
      return json::readUnsigned(v, r.contentId);
    case 1:
      return json::readString(v, r.operation);
    case 2:
      return json::readTime(v, r.createdAt);
    case 3:
      return json::readString(v, r.snapshot);
    case 4:
      return json::readString(v, r.actor);
    default:
      return false;
  }
}

// Maps the members of v named by keys (a tail of a record's key table starting at firstKey) onto
// a record through readField(key index, value).
template <class ReadField>
bool readRecord(const json::Value& v, std::span<const std::string_view> keys, std::size_t firstKey,
                std::string_view& badKey, ReadField readField) {
  // Null counts as a record with nothing set: the target keeps its values and the read succeeds.
  // Callers that need a real object check the kind themselves.
  if (v.kind == json::Kind::Null) return true;
  if (v.kind != json::Kind::Object) return false;
  // For the file form firstKey is 1, so wanted[0] is "slug" and adding firstKey turns index 0 back
  // into kSlug. An "id" in the file matches no wanted key.
  const auto wanted = keys.subspan(firstKey);
  return json::forEachField(v, wanted, [&](std::size_t i, const json::Value& member) {
    if (readField(firstKey + i, member)) return true;
    // Views the constant key table, so it stays valid after the call. It is left unset when v
    // itself is not an object, which lets the caller tell a bad record from a bad member.
    badKey = wanted[i];
    return false;
  });
}

// The article forms: as answered, as answered from the store's own record (an empty badge list
// written as null, as the copy that leaves the store carries none), and as stored in the file (no
// "id", "badges" always an array, "author" left out when empty).
enum class Form { Reply, HandedOut, Stored };

// bodyHtml, when given, is written as "bodyHtml" right after "body".
void writeArticle(json::Writer& w, const Content& c, Form form,
                  const std::string* bodyHtml = nullptr) {
  const bool stored = form == Form::Stored;
  w.beginObject();
  if (!stored) {
    w.key("id");
    w.unsignedInteger(c.id);
  }
  w.key("slug");
  w.string(c.slug);
  w.key("title");
  w.string(c.title);
  w.key("summary");
  w.string(c.summary);
  w.key("body");
  w.string(c.body);
  if (bodyHtml) {
    w.key("bodyHtml");
    w.string(*bodyHtml);
  }
  w.key("status");
  w.string(c.status);
  w.key("published");
  w.boolean(c.published);
  if (!c.category.empty()) {
    w.key("category");
    w.string(c.category);
  }
  w.key("badges");
  const bool emptyIsNull = form == Form::HandedOut && c.badges && c.badges->empty();
  // An empty list gives [] in Reply and Stored but null in HandedOut; an absent list gives null in
  // both answer forms and [] in Stored.
  if ((c.badges && !emptyIsNull) || stored) {
    w.beginArray();
    if (c.badges) {
      for (const std::string& badge : *c.badges) w.string(badge);
    }
    w.endArray();
  } else {
    w.null();
  }
  // Answers carry the author even when empty; only the file form omits it.
  if (!stored || !c.author.empty()) {
    w.key("author");
    w.string(c.author);
  }
  if (c.publishedAt) {
    w.key("publishedAt");
    w.time(*c.publishedAt);
  }
  w.key("createdAt");
  w.time(c.createdAt);
  w.key("updatedAt");
  w.time(c.updatedAt);
  w.endObject();
}

}  // namespace

void writeContent(json::Writer& w, const Content& c) { writeArticle(w, c, Form::Reply); }

void writeRendered(json::Writer& w, const Content& c, const std::string& bodyHtml) {
  writeArticle(w, c, Form::Reply, &bodyHtml);
}

// Gives what writeContent would give for cloneContent(c), without making the copy.
void writeHandedOut(json::Writer& w, const Content& c) { writeArticle(w, c, Form::HandedOut); }

// As no id is written, readStoredContent leaves the id untouched, and whoever loads the article
// has to supply one.
void writeStoredContent(json::Writer& w, const Content& c) { writeArticle(w, c, Form::Stored); }

void writeCategory(json::Writer& w, const Category& c) {
  w.beginObject();
  w.key("id");
  w.unsignedInteger(c.id);
  w.key("slug");
  w.string(c.slug);
  w.key("name");
  w.string(c.name);
  w.endObject();
}

void writeBadge(json::Writer& w, const Badge& b) {
  w.beginObject();
  w.key("id");
  w.unsignedInteger(b.id);
  w.key("name");
  w.string(b.name);
  w.endObject();
}

void writeRevision(json::Writer& w, const ContentRevision& r) {
  w.beginObject();
  w.key("contentId");
  w.unsignedInteger(r.contentId);
  w.key("operation");
  w.string(r.operation);
  w.key("createdAt");
  w.time(r.createdAt);
  w.key("snapshot");
  // The snapshot is itself JSON text held in a string, so it is escaped here and parsed a second
  // time by decodeSnapshot.
  w.string(r.snapshot);
  // Left out when empty, so that a history without actors is written as it always was.
  if (!r.actor.empty()) {
    w.key("actor");
    w.string(r.actor);
  }
  w.endObject();
}

// The name of a misfitting key is dropped here; callers learn only that the read failed.
bool readContent(const json::Value& v, Content& c) {
  std::string_view badKey;
  return readRecord(v, kContentKeys, kID, badKey, [&c](std::size_t key, const json::Value& m) {
    return readContentField(key, m, c);
  });
}

std::optional<Content> decodeSnapshot(std::string_view snapshot) {
  const auto document = json::parseDocument(snapshot);
  // Without the kind check, a snapshot of null would pass readContent as an article with default
  // values.
  if (!document || document->kind != json::Kind::Object) return std::nullopt;
  Content article;
  // Absent keys are no failure: {} yields an article with an empty slug, which the journal replay
  // then refuses by its own check.
  if (!readContent(*document, article)) return std::nullopt;
  return article;
}

bool readStoredContent(const json::Value& v, Content& c, std::string_view& badKey) {
  return readRecord(v, kContentKeys, kSlug, badKey, [&c](std::size_t key, const json::Value& m) {
    return readContentField(key, m, c);
  });
}

// Starts at key 0, as a revision is read with its contentId, unlike an article from the file.
bool readRevision(const json::Value& v, ContentRevision& r, std::string_view& badKey) {
  return readRecord(v, kRevisionKeys, 0, badKey, [&r](std::size_t key, const json::Value& m) {
    return readRevisionField(key, m, r);
  });
}

}  // namespace vemra::content
