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
    if (!read(element, out.emplace_back(), badKey)) {
      if (badKey.empty()) {
        return std::unexpected(invalid(std::string(record) + " " + std::to_string(out.size())));
      }
      return std::unexpected(invalidMember(badKey, record, out.size()));
    }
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
  auto document = json::parseDocument(text);
  if (!document) return std::unexpected(document.error());
  StoredFile stored;
  if (document->kind == json::Kind::Null) return stored;
  if (document->kind != json::Kind::Object) return std::unexpected(invalid("content file"));
  Status read;
  json::forEachField(*document, kFileKeys, [&](std::size_t key, const json::Value& v) {
    switch (key) {
      case 0:
        stored.categories.clear();
        if (!json::readStringMap(v, stored.categories)) {
          read = std::unexpected(invalid("\"categories\""));
        }
        break;
      case 1:
        read = readList(v, "content", "article", stored.articles, readStoredContent);
        break;
      default:
        read = readList(v, "history", "revision", stored.history, readRevision);
        break;
    }
    return read.has_value();
  });
  if (!read) return std::unexpected(read.error());
  return stored;
}

}  // namespace vemra::content
