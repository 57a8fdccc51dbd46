#pragma once
// JSON forms of the content records, in the system's conventions.

#include <optional>
#include <string_view>

#include "content/content.hpp"
#include "json/json_reader.hpp"
#include "json/json_writer.hpp"

namespace vemra::content {

void writeContent(json::Writer& w, const Content& c);
// The reply form with the body's HTML as "bodyHtml", right after "body".
void writeRendered(json::Writer& w, const Content& c, const std::string& bodyHtml);
// A stored article as it leaves the store: the same as writeContent(w, cloneContent(c)), whose
// empty badge list is written as null.
void writeHandedOut(json::Writer& w, const Content& c);
void writeCategory(json::Writer& w, const Category& c);
void writeBadge(json::Writer& w, const Badge& b);
void writeRevision(json::Writer& w, const ContentRevision& r);

// Maps a decoded value onto a fresh article by the reading rules: null leaves it empty and
// succeeds; any other non-object, or a member of the wrong kind, fails.
bool readContent(const json::Value& v, Content& c);
// A revision's snapshot decoded by the reading rules; nothing when it is not a JSON article object.
std::optional<Content> decodeSnapshot(std::string_view snapshot);

// The article form of the content file: no "id"; "badges" always an array; "author" left out
// when empty; "publishedAt" left out when absent.
void writeStoredContent(json::Writer& w, const Content& c);

// The readers of the content file's records, by the same rules as readContent. The file's
// articles carry no "id", so such members are skipped. When a member does not fit, they return
// false and set badKey to its key; when the value itself is neither an object nor null, they
// return false and leave badKey empty.
bool readStoredContent(const json::Value& v, Content& c, std::string_view& badKey);
bool readRevision(const json::Value& v, ContentRevision& r, std::string_view& badKey);

}  // namespace vemra::content
