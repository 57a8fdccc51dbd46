#pragma once
// ContentService, the in-memory article store: every article, the category table, the badge list
// and the revision history, behind one reader/writer lock, optionally mirrored to one JSON file.
// Safe for concurrent use from any number of threads: queries share the lock, an update holds it
// exclusively from its lookup until it returns, file write included. Everything it hands out is
// a copy, or an encoded text that never changes once handed out.

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/files.hpp"
#include "service/answer_cache.hpp"
#include "service/content.hpp"
#include "service/content_store.hpp"

namespace vemra {

class ContentService;

// Builds the store: from the content file when `file` names one that exists (the seed is then
// not used), otherwise from the seed, writing the file when `file` is non-empty. Fails with "no
// seed content available" on an empty seed, and with any error of reading or writing the file
// unchanged.
Result<std::shared_ptr<ContentService>> NewContentService(std::vector<Content> seed,
                                                          std::string file);
// The same over a given file system, which must outlive the store.
Result<std::shared_ptr<ContentService>> NewContentService(std::vector<Content> seed,
                                                          std::string file, FileSystem& fs);

// The encoded answers (IEncodedContent) are cached by normalised question until the next accepted
// update, which clears them under the exclusive lock; they are filled only under the shared lock.
class ContentService final : public IContentService, public IUpdateAs, public IEncodedContent {
 public:
  Result<Content> Get(std::string_view slug) const override;
  Result<std::vector<Content>> List(std::int64_t limit, std::int64_t offset,
                                    std::string_view category, std::string_view status,
                                    std::span<const std::string> badges) const override;
  Result<std::vector<Badge>> ListBadges() const override;
  Result<std::vector<Category>> ListCategories() const override;
  Result<Content> Update(Content c) override;
  Result<Content> UpdateAs(Content c, std::string_view actor) override;
  Result<Text> GetJson(std::string_view slug) const override;
  Result<Text> ListJson(std::int64_t limit, std::int64_t offset, std::string_view category,
                        std::string_view status,
                        std::span<const std::string> badges) const override;

 private:
  friend Result<std::shared_ptr<ContentService>> NewContentService(std::vector<Content> seed,
                                                                   std::string file,
                                                                   FileSystem& fs);

  ContentService(std::string file, FileSystem& fs) : file(std::move(file)), fs(fs) {}

  // Construction steps: they run before the store is shared and take no lock.
  void applySeed(std::vector<Content> seed);
  // Fills the store from the content file (defined with the file format).
  Status load(const std::string& path);
  // The last step of either way of building: numbers, the known badges, store order.
  void finishBuild();

  // A List question in normal form: the page clamped, the filters normalised.
  struct PageQuery {
    std::size_t limit;
    std::int64_t offset;
    std::string category;  // empty: any
    std::string status;    // empty: any
    std::vector<std::string> badges;
  };
  static PageQuery pageQuery(std::int64_t limit, std::int64_t offset, std::string_view category,
                             std::string_view status, std::span<const std::string> badges);
  // Calls visit(article) for each article of the page in store order. Expects mu held.
  template <class Visit>
  void visitPageLocked(const PageQuery& q, Visit visit) const;
  // The first article whose slug is exactly `slug`, or null. Expects mu held.
  const Content* findLocked(std::string_view slug) const;

  // The shared step of Update and UpdateAs; an empty actor skips the owner rule.
  Result<Content> update(Content c, std::string_view actor);
  // Rewrites the content file from the store; nothing when no file is configured. Expects mu
  // held exclusively, or construction still running.
  Status persistLocked();
  // Adds a revision to the history. Expects mu held exclusively, or construction still running.
  void appendRevisionLocked(const contentRevision& revision);

  // The error of a record whose time cannot be written (a year outside 0 to 9999).
  static constexpr std::string_view kUnencodableTime = "json: time year outside of range [0,9999]";

  // Guards every field below except file and fs.
  mutable std::shared_mutex mu;
  std::vector<Content> items;  // always in store order once built
  // The revision history, oldest first, as the content file holds it (only the file reads it):
  // each revision encoded once, as an element of the file's "history" array.
  std::string historyText;
  std::size_t historyCount = 0;
  bool historyEncoded = true;  // false once a revision's time could not be written
  std::map<std::string, std::string> categories;  // category slug to display name
  std::vector<std::string> categoryOrder;         // the order of ListCategories
  std::vector<std::string> allBadges;             // the badges known at construction, ascending
  std::uint64_t nextID = 1;
  // Encoded answers of the items, cleared on every accepted update. It has a lock of its own, so
  // that queries holding mu shared can fill it; 4 MiB and 4,096 answers at most.
  static constexpr std::size_t kAnswerBudget = 4 * 1024 * 1024;
  static constexpr std::size_t kAnswerEntries = 4096;
  mutable AnswerCache answers{kAnswerBudget, kAnswerEntries};
  // The encoded document of the last write (without the history), kept so that its capacity
  // serves the next one.
  std::string fileBuffer;

  const std::string file;  // empty: the store is not persisted
  FileSystem& fs;
};

}  // namespace vemra
