// The content file: one JSON document, indented, holding the category table, the articles in store
// order and the revision history (left out while empty). Written whole through a temporary
// sibling after construction from the seed and after every accepted update; read once at
// construction when it exists.

#include "service/content_file.hpp"

#include <array>

#include "platform/json_reader.hpp"
#include "platform/json_writer.hpp"
#include "service/content_json.hpp"
#include "service/content_service.hpp"

namespace vemra {
namespace {

// The position of a key is the case number in decodeContentFile's switch: 0 is categories, 1 is
// content, and the default takes history. Reordering this array without the switch would read a
// list as the wrong kind of record.
constexpr std::array<std::string_view, 3> kFileKeys{"categories", "content", "history"};

Error invalid(std::string_view what) { return Error{"json: invalid " + std::string(what)}; }

// The position counts from one, so a bad key k in the third article reads: json: invalid "k" in
// article 3.
Error invalidMember(std::string_view key, std::string_view record, std::size_t position) {
  return invalid("\"" + std::string(key) + "\" in " + std::string(record) + " " +
                 std::to_string(position));
}

// Reads a list of records with read(element, record, badKey); null reads as an empty list.
template <class Record, class Read>
Status readList(const json::Value& v, std::string_view key, std::string_view record,
                std::vector<Record>& out, Read read) {
  out.clear();
  if (v.kind == json::Kind::Null) return {};
  if (v.kind != json::Kind::Array) return std::unexpected(invalid("\"" + std::string(key) + "\""));
  out.reserve(v.elements.size());
  for (const json::Value& element : v.elements) {
    std::string_view badKey;
    // The record is added before it is read, so out.size() is already its one-based position when
    // an error needs it. An empty badKey means the record was refused as a whole. After a failure,
    // out still ends with the half-read record.
    if (!read(element, out.emplace_back(), badKey)) {
      if (badKey.empty()) {
        return std::unexpected(invalid(std::string(record) + " " + std::to_string(out.size())));
      }
      return std::unexpected(invalidMember(badKey, record, out.size()));
    }
  }
  return {};
}

}  // namespace

// With history the text stops inside the open "history" array, and the caller must add the
// elements and then the tail. Without it the document is already closed. On false, out may hold
// partial text.
bool encodeContentFileHead(std::string& out, const std::map<std::string, std::string>& categories,
                           std::span<const Content> items, bool withHistory) {
  json::Writer w(out, json::Style::Indented);
  w.beginObject();
  w.key("categories");
  w.beginObject();
  for (const auto& [slug, name] : categories) {
    w.key(slug);
    w.string(name);
  }
  w.endObject();
  w.key("content");
  w.beginArray();
  for (const Content& item : items) writeStoredContent(w, item);
  w.endArray();
  if (withHistory) {
    w.key("history");
    w.beginArray();
  } else {
    w.endObject();
  }
  return w.ok();
}

// The "history" array sits two levels deep: in the document's object.
constexpr std::size_t kHistoryDepth = 2;

// Each element gets a fresh writer, so the depth and `first` tell it where in the array it stands.
// That lets elements be encoded at different times and simply joined.
bool encodeHistoryElement(std::string& out, const contentRevision& revision, bool first) {
  json::Writer w(out, json::Style::Indented, kHistoryDepth, first);
  writeRevision(w, revision);
  return w.ok();
}

void appendContentFileTail(std::string& out) {
  // Not `first`, because both callers add the tail only when the history has at least one element.
  json::Writer w(out, json::Style::Indented, kHistoryDepth, false);
  w.endArray();
  w.endObject();
}

bool encodeContentFile(std::string& out, const std::map<std::string, std::string>& categories,
                       std::span<const Content> items, std::span<const contentRevision> history) {
  if (!encodeContentFileHead(out, categories, items, !history.empty())) return false;
  // The head has already closed the document here; a tail would close it twice.
  if (history.empty()) return true;
  bool first = true;
  for (const contentRevision& revision : history) {
    if (!encodeHistoryElement(out, revision, first)) return false;
    first = false;
  }
  appendContentFileTail(out);
  return true;
}

// A document that is just null gives an empty StoredFile; any other non-object is an error.
Result<StoredFile> decodeContentFile(std::string_view text) {
  auto document = json::parseDocument(text);
  if (!document) return std::unexpected(document.error());
  StoredFile stored;
  if (document->kind == json::Kind::Null) return stored;
  if (document->kind != json::Kind::Object) return std::unexpected(invalid("content file"));
  // The callback returns only a bool, so the error itself leaves through this variable.
  Status read;
  json::forEachField(*document, kFileKeys, [&](std::size_t key, const json::Value& v) {
    switch (key) {
      case 0:
        stored.Categories.clear();
        if (!json::readStringMap(v, stored.Categories)) {
          read = std::unexpected(invalid("\"categories\""));
        }
        break;
      case 1:
        read = readList(v, "content", "article", stored.Articles, readStoredContent);
        break;
      default:
        read = readList(v, "history", "revision", stored.History, readRevision);
        break;
    }
    return read.has_value();
  });
  if (!read) return std::unexpected(read.error());
  return stored;
}

Status ContentService::persistLocked() {
  if (file.empty()) return {};
  // One revision that could not be encoded makes every later write fail here, rather than leaving
  // a gap in the history.
  if (!historyEncoded) return fail(std::string(kUnencodableTime));
  // The buffer keeps its capacity between writes; the history is encoded once per revision.
  const bool withHistory = historyCount > 0;
  fileBuffer.clear();
  if (!encodeContentFileHead(fileBuffer, categories, items, withHistory)) {
    return fail(std::string(kUnencodableTime));
  }
  if (!withHistory) return replaceFile(fs, file, fileBuffer);
  const std::size_t headSize = fileBuffer.size();
  appendContentFileTail(fileBuffer);
  // Taken after the tail is appended, since appending may move the buffer. With a head of 900
  // bytes and a tail of 10, the pieces are bytes 0 to 899, the history text, then bytes 900 to
  // 909.
  const std::string_view text = fileBuffer;
  const std::string_view pieces[] = {text.substr(0, headSize), historyText, text.substr(headSize)};
  return replaceFile(fs, file, pieces);
}

void ContentService::appendRevisionLocked(const contentRevision& revision) {
  // After a failure the && skips further encoding, as historyText may end in a partial element.
  // The count is compared before it grows, so only the first revision is encoded as first.
  historyEncoded = historyEncoded && encodeHistoryElement(historyText, revision, historyCount == 0);
  ++historyCount;
}

// Nothing in the service changes until the file has been read and decoded. The revisions are added
// to historyText and historyCount, so both must start out empty.
Status ContentService::load(const std::string& path) {
  auto text = fs.readFile(path);
  if (!text) return std::unexpected(text.error());
  auto stored = decodeContentFile(*text);
  if (!stored) return std::unexpected(stored.error());

  categories = std::move(stored->Categories);
  categoryOrder.clear();
  // The map iterates by slug, so the order becomes alphabetical whatever the file's order was.
  for (const auto& entry : categories) categoryOrder.push_back(entry.first);
  for (const contentRevision& revision : stored->History) appendRevisionLocked(revision);
  // Ids are file positions; slugs stay as written, everything else is normalised again.
  std::uint64_t id = 0;
  for (Content& c : stored->Articles) {
    c.ID = ++id;
    c.Status = normalizeStatus(c.Status);
    // Derived from the status just normalised, so the two cannot disagree; an article that is not
    // published also loses its date below.
    c.Published = c.Status == "published";
    c.Category = normalizeCategory(c.Category);
    c.Badges = normalizeBadges(badgesOf(c));
    if (!c.Published) c.PublishedAt.reset();
  }
  items = std::move(stored->Articles);
  finishBuild();
  return {};
}

}  // namespace vemra
