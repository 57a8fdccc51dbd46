// The content file: one JSON document, indented, holding the category table, the articles in store
// order and the revision history (left out while empty). Written whole through a temporary
// sibling after construction from the seed and in the background after accepted updates (which
// the journal holds until then); read once at construction when it exists.

#include "content/content_file.hpp"

#include <array>
#include <vector>

#include "content/content_json.hpp"
#include "json/json_reader.hpp"
#include "json/json_writer.hpp"

namespace vemra::content {
namespace {

constexpr std::array<std::string_view, 3> kFileKeys{"categories", "content", "history"};

Error invalid(std::string_view what) { return Error{"json: invalid " + std::string(what)}; }

Error invalidMember(std::string_view key, std::string_view record, std::size_t position) {
  return invalid("\"" + std::string(key) + "\" in " + std::string(record) + " " +
                 std::to_string(position));
}

// The records of the file's lists, read one at a time as the parser completes them so that the
// document is never held whole as a tree; kept by the document member they came in, so that the
// reading rules can pick the member that wins.
template <class Record>
struct StreamedRecords {
  std::map<std::size_t, std::vector<Record>> byMember;
  std::map<std::size_t, Error> misfits;  // the first record of a member that does not fit
};

// Adds one element of the member's list with read(element, record, badKey).
template <class Record, class Read>
void readElement(StreamedRecords<Record>& records, std::size_t member, std::string_view record,
                 const json::Value& element, Read read) {
  if (records.misfits.contains(member)) return;
  std::vector<Record>& out = records.byMember[member];
  std::string_view badKey;
  if (read(element, out.emplace_back(), badKey)) return;
  records.misfits.emplace(
      member, badKey.empty() ? invalid(std::string(record) + " " + std::to_string(out.size()))
                             : invalidMember(badKey, record, out.size()));
}

// The list the member numbered `member` holds; null reads as an empty list.
template <class Record>
Status takeList(const json::Value& v, std::size_t member, std::string_view key,
                StreamedRecords<Record>& records, std::vector<Record>& out) {
  out.clear();
  if (v.kind == json::Kind::Null) return {};
  if (v.kind != json::Kind::Array) return std::unexpected(invalid("\"" + std::string(key) + "\""));
  if (const auto misfit = records.misfits.find(member); misfit != records.misfits.end()) {
    return std::unexpected(misfit->second);
  }
  if (const auto list = records.byMember.find(member); list != records.byMember.end()) {
    out = std::move(list->second);
  }
  return {};
}

// The head of the document: the category table, the articles (each one *item) and the opening
// of "history" or the document's end.
template <class Items>
bool encodeHead(std::string& out, const std::map<std::string, std::string>& categories,
                const Items& items, bool withHistory) {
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
  for (const auto& item : items) writeStoredContent(w, *item);
  w.endArray();
  if (withHistory) {
    w.key("history");
    w.beginArray();
  } else {
    w.endObject();
  }
  return w.ok();
}

}  // namespace

bool encodeContentFileHead(std::string& out, const std::map<std::string, std::string>& categories,
                           std::span<const std::shared_ptr<const Content>> items,
                           bool withHistory) {
  return encodeHead(out, categories, items, withHistory);
}

// The "history" array sits two levels deep: in the document's object.
constexpr std::size_t kHistoryDepth = 2;

bool encodeHistoryElement(std::string& out, const ContentRevision& revision, bool first) {
  json::Writer w(out, json::Style::Indented, kHistoryDepth, first);
  writeRevision(w, revision);
  return w.ok();
}

void appendContentFileTail(std::string& out) {
  json::Writer w(out, json::Style::Indented, kHistoryDepth, false);
  w.endArray();
  w.endObject();
}

bool encodeContentFile(std::string& out, const std::map<std::string, std::string>& categories,
                       std::span<const Content> items, std::span<const ContentRevision> history) {
  std::vector<const Content*> pointers;
  pointers.reserve(items.size());
  for (const Content& item : items) pointers.push_back(&item);
  if (!encodeHead(out, categories, pointers, !history.empty())) return false;
  if (history.empty()) return true;
  bool first = true;
  for (const ContentRevision& revision : history) {
    if (!encodeHistoryElement(out, revision, first)) return false;
    first = false;
  }
  appendContentFileTail(out);
  return true;
}

Result<StoredFile> decodeContentFile(std::string_view text) {
  StreamedRecords<Content> articles;
  StreamedRecords<ContentRevision> history;
  const auto document = json::parseDocumentInPieces(
      text, [&](std::size_t member, std::string_view key, const json::Value& element) {
        switch (json::fieldIndex(key, kFileKeys)) {
          case 1:
            readElement(articles, member, "article", element, readStoredContent);
            break;
          case 2:
            readElement(history, member, "revision", element, readRevision);
            break;
          default:  // an unknown member's list is skipped
            break;
        }
      });
  if (!document) return std::unexpected(document.error());
  StoredFile stored;
  if (document->kind == json::Kind::Null) return stored;
  if (document->kind != json::Kind::Object) return std::unexpected(invalid("content file"));
  // The members in document order, so that the last one matching a key wins.
  for (std::size_t member = 0; member < document->members.size(); ++member) {
    const json::Member& m = document->members[member];
    Status read;
    switch (json::fieldIndex(m.key, kFileKeys)) {
      case 0:
        stored.categories.clear();
        if (!json::readStringMap(m.value, stored.categories)) {
          read = std::unexpected(invalid("\"categories\""));
        }
        break;
      case 1:
        read = takeList(m.value, member, "content", articles, stored.articles);
        break;
      case 2:
        read = takeList(m.value, member, "history", history, stored.history);
        break;
      default:
        break;
    }
    if (!read) return std::unexpected(read.error());
  }
  return stored;
}

}  // namespace vemra::content
