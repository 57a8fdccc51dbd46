#pragma once
// The format of the content file, the store's mirror on disk: one indented JSON object with
// "categories" (slug to display name, keys ascending), "content" (the articles in store order,
// each without "id"; "author" and "publishedAt" left out when empty or absent) and "history" (the
// revisions, oldest first; left out while empty). ContentFileMirror moves the store to and from
// the file in this format.

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "content/content.hpp"

namespace vemra::content {

// The file's members as read, before the store rebuilds its articles from them.
struct StoredFile {
  std::map<std::string, std::string> categories;
  std::vector<Content> articles;
  std::vector<ContentRevision> history;
};

// Appends the document. False when a time cannot be written; out is then unusable.
bool encodeContentFile(std::string& out, const std::map<std::string, std::string>& categories,
                       std::span<const Content> items, std::span<const ContentRevision> history);

// The same document in parts, so that a writer can keep the encoded history between writes: the
// head (everything up to the first revision, or the whole document when `withHistory` is false),
// then each revision as an element of "history", then the tail. False when a time cannot be
// written.
bool encodeContentFileHead(std::string& out, const std::map<std::string, std::string>& categories,
                           std::span<const std::shared_ptr<const Content>> items, bool withHistory);
bool encodeHistoryElement(std::string& out, const ContentRevision& revision, bool first);
// What follows the last revision.
void appendContentFileTail(std::string& out);

// Reads text that must be exactly one JSON document by the reading rules: keys matched exactly or
// else ignoring letter case, unknown keys skipped, null lists and maps empty, null times zero.
// Fails with the parser's error, or names the member whose value does not fit.
Result<StoredFile> decodeContentFile(std::string_view text);

}  // namespace vemra::content
