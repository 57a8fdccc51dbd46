/*
 * Writes accepted changes as single-line records and brings a content file up to date from them at
 * start-up. decodeJournal splits the text into records with their offsets; replayJournal then
 * skips those the file's history already holds and applies the rest to the articles through
 * ReplayedArticles. Both calls need the same text, because the replay cuts the applied lines out
 * of it by those offsets.
 */
#include "content/content_journal.hpp"

#include <array>
#include <optional>
#include <unordered_map>

#include "content/content_json.hpp"
#include "content/content_rules.hpp"
#include "json/json_reader.hpp"
#include "json/json_writer.hpp"

namespace vemra::content {
namespace {

constexpr std::array<std::string_view, 2> kRecordKeys{"position", "revision"};

Error atOffset(std::string_view path, std::string_view what, std::size_t offset) {
  return Error{"content journal " + std::string(path) + ": " + std::string(what) + " at offset " +
               std::to_string(offset)};
}

// One line, without its line end, as a record; false when it is not one.
bool readRecord(std::string_view line, JournalRecord& record) {
  const auto document = json::parseDocument(line);
  if (!document || document->kind != json::Kind::Object) return false;
  // A record lacking either member must fail, as a default position of 0 would pass for a real
  // one.
  bool hasPosition = false, hasRevision = false;
  const bool read =
      json::forEachField(*document, kRecordKeys, [&](std::size_t key, const json::Value& v) {
        std::string_view badKey;
        if (key == 0) {
          hasPosition = v.kind == json::Kind::Number;
          return json::readUnsigned(v, record.position);
        }
        // readRevision accepts null and leaves the revision empty, so this kind check is what
        // refuses a record whose revision is null.
        hasRevision = v.kind == json::Kind::Object;
        return readRevision(v, record.revision, badKey);
      });
  return read && hasPosition && hasRevision;
}

// The file's articles under change, found by slug; a removed one is dropped when done.
class ReplayedArticles {
 public:
  explicit ReplayedArticles(std::vector<Content>& articles) : articles_(articles) {
    bySlug_.reserve(articles.size());
    // emplace keeps the first entry, so when two articles share a slug, changes reach the earlier
    // one.
    for (std::size_t i = 0; i < articles.size(); ++i) bySlug_.emplace(articles[i].slug, i);
    removed_.assign(articles.size(), false);
  }

  // Applies one change as the store made it; false when the articles do not allow it.
  bool apply(const ContentRevision& revision) {
    auto article = decodeSnapshot(revision.snapshot);
    // A removal needs a readable snapshot too, since the slug is taken from it.
    if (!article || article->slug.empty()) return false;
    const auto found = bySlug_.find(article->slug);
    const bool held = found != bySlug_.end();
    if (revision.operation == kCreated) {
      if (held) return false;
      // The index is taken before the push: with 3 articles held, the new one gets index 3.
      // removed_ grows along with articles_ to keep the two parallel.
      bySlug_.emplace(article->slug, articles_.size());
      articles_.push_back(std::move(*article));
      removed_.push_back(false);
    } else if (revision.operation == kUpdated) {
      if (!held) return false;
      articles_[found->second] = std::move(*article);
    } else if (revision.operation == kDeleted) {
      if (!held) return false;
      // Only marked, because erasing the element would shift the indexes held in bySlug_. With its
      // slug forgotten, a later creation may use it again and gets a new index.
      removed_[found->second] = true;
      bySlug_.erase(found);
    } else {
      return false;
    }
    return true;
  }

  // Drops the removed articles and puts the rest in store order.
  void finish() {
    // Compacts in place: with the middle one of three removed, index 2 moves to 1 and the list
    // shrinks to 2. The test for kept != i avoids moving an article onto itself.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < articles_.size(); ++i) {
      if (removed_[i]) continue;
      if (kept != i) articles_[kept] = std::move(articles_[i]);
      ++kept;
    }
    articles_.resize(kept);
    sortContent(articles_);
  }

 private:
  std::vector<Content>& articles_;
  std::unordered_map<std::string, std::size_t> bySlug_;
  std::vector<bool> removed_;
};

}  // namespace

std::string journalPathOf(std::string_view contentFile) {
  return std::string(contentFile) + ".journal";
}

bool encodeJournalRecord(std::string& out, std::uint64_t position,
                         const ContentRevision& revision) {
  json::Writer w(out);
  w.beginObject();
  w.key("position");
  w.unsignedInteger(position);
  w.key("revision");
  writeRevision(w, revision);
  w.endObject();
  // Written last, as decodeJournal takes a line without it for an unfinished append.
  out += '\n';
  return w.ok();
}

Result<JournalText> decodeJournal(std::string_view text, std::string_view path) {
  JournalText journal;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t lineEnd = text.find('\n', offset);
    if (lineEnd == std::string_view::npos) {
      // If the last line end is at byte 99 of 120, tornAt is 100 and the records before it are
      // kept.
      journal.torn = true;
      journal.tornAt = offset;
      break;
    }
    JournalRecord& record = journal.records.emplace_back();
    if (!readRecord(text.substr(offset, lineEnd - offset), record)) {
      return std::unexpected(atOffset(path, "invalid record", offset));
    }
    offset = lineEnd + 1;
    record.end = offset;
  }
  return journal;
}

// Changes stored as it goes, so after a failure it may be half updated and is not to be used.
Result<JournalTail> replayJournal(StoredFile& stored, const JournalText& journal,
                                  std::string_view text, std::string_view path) {
  JournalTail tail;
  tail.exists = true;
  tail.torn = journal.torn;
  std::size_t offset = 0;  // where the record in hand starts
  std::optional<ReplayedArticles> articles;
  for (const JournalRecord& record : journal.records) {
    // Read anew for each record, since the history grows. With 5 revisions held, position 3 is
    // skipped, 5 is applied, and 7 fails because 5 and 6 are absent.
    const std::uint64_t next = stored.history.size();
    if (record.position > next) {
      return std::unexpected(atOffset(path, "record does not follow the content file", offset));
    }
    if (record.position == next) {
      // Built at the first record to apply, so a journal with nothing new leaves the articles and
      // their order untouched.
      if (!articles) articles.emplace(stored.articles);
      if (!articles->apply(record.revision)) {
        return std::unexpected(atOffset(path, "record does not fit the content file", offset));
      }
      if (tail.ends.empty()) tail.first = record.position;
      stored.history.push_back(record.revision);
      tail.text.append(text.substr(offset, record.end - offset));
      // Counts within tail.text, not the journal: after 200 skipped bytes, a first applied record
      // of 80 bytes ends at 80.
      tail.ends.push_back(tail.text.size());
    }
    offset = record.end;
  }
  if (articles) articles->finish();
  return tail;
}

}  // namespace vemra::content
