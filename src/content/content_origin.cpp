#include "content/content_origin.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/log.hpp"
#include "base/text.hpp"
#include "content/content_rules.hpp"

namespace vemra::content {
namespace {

// The badges the articles carry become the known ones: those in the form a save keeps, so that a
// badge a later save of its article drops (not trimmed and lower-case, or no text at all) is not
// remembered in memory past it while a restart from the file forgets it.
std::shared_ptr<const ContentState> firstState(std::shared_ptr<ContentTables> tables,
                                               std::vector<Content> items) {
  std::vector<std::string_view> badges;
  for (const Content& item : items) {
    for (const std::string& badge : badgesOf(item)) {
      if (text::trimLower(badge) == badge) badges.push_back(badge);
    }
  }
  std::sort(badges.begin(), badges.end());
  badges.erase(std::unique(badges.begin(), badges.end()), badges.end());
  // The views point into items: take the names before sorting moves the articles.
  tables->knownBadges.assign(badges.begin(), badges.end());
  return orderedState(std::move(tables), std::move(items));
}

// The file's records. Its text is gone once they are read, so that it never sits beside the state
// built from them.
Result<StoredFile> readStoredFile(FileSystem& fs, const std::string& file) {
  auto text = fs.readFile(file);
  if (!text) return std::unexpected(text.error());
  return decodeContentFile(*text);
}

}  // namespace

std::shared_ptr<const ContentState> orderedState(std::shared_ptr<const ContentTables> tables,
                                                 std::vector<Content> items) {
  sortContent(items);
  std::vector<ContentState::Article> articles;
  articles.reserve(items.size());
  for (Content& item : items) articles.push_back(std::make_shared<const Content>(std::move(item)));
  return std::make_shared<const ContentState>(std::move(tables), std::move(articles));
}

std::shared_ptr<const ContentState> seededState(std::vector<Content> seed) {
  auto tables = std::make_shared<ContentTables>();
  const Time now = Time::now();
  std::uint64_t id = 0;
  for (Content& c : seed) {
    c = seededArticle(std::move(c), ++id, now);
    if (c.category.empty()) continue;
    if (auto [entry, added] = tables->categories.try_emplace(c.category); added) {
      entry->second = categoryDisplay(c.category);
      tables->categoryOrder.push_back(c.category);
    }
  }
  return firstState(std::move(tables), std::move(seed));
}

std::shared_ptr<const ContentState> loadedState(StoredFile stored) {
  auto tables = std::make_shared<ContentTables>();
  tables->categories = std::move(stored.categories);
  for (const auto& entry : tables->categories) tables->categoryOrder.push_back(entry.first);
  std::uint64_t id = 0;
  for (Content& c : stored.articles) c = loadedArticle(std::move(c), ++id);
  return firstState(std::move(tables), std::move(stored.articles));
}

Result<ContentOrigin> contentOrigin(std::vector<Content> seed, const std::string& file,
                                    FileSystem& fs) {
  const std::string journalPath = file.empty() ? std::string() : journalPathOf(file);
  std::optional<JournalText> journal;
  std::string journalText;
  if (!file.empty() && fs.exists(journalPath)) {
    auto text = fs.readFile(journalPath);
    if (!text) return std::unexpected(text.error());
    journalText = std::move(*text);
    auto decoded = decodeJournal(journalText, journalPath);
    if (!decoded) return std::unexpected(decoded.error());
    journal = std::move(*decoded);
  }
  if (!file.empty() && fs.exists(file)) {
    auto stored = readStoredFile(fs, file);
    if (!stored) return std::unexpected(stored.error());
    JournalTail tail;
    if (journal) {
      auto replayed = replayJournal(*stored, *journal, journalText, journalPath);
      if (!replayed) return std::unexpected(replayed.error());
      tail = std::move(*replayed);
      if (tail.torn) {
        logLine("VEMRA content journal " + journalPath + ": dropped a torn last record at offset " +
                std::to_string(journal->tornAt));
      }
    }
    std::vector<ContentRevision> history = std::move(stored->history);
    return ContentOrigin{loadedState(std::move(*stored)), std::move(history), false,
                         std::move(tail)};
  }
  if (journal && !journal->records.empty()) {
    return fail("content journal " + journalPath + " has changes but the content file " + file +
                " is missing");
  }
  if (seed.empty()) return fail("no seed content available");
  return ContentOrigin{seededState(std::move(seed)), {}, true, {}};
}

}  // namespace vemra::content
