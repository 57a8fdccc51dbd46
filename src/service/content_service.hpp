#pragma once
// ContentService, the in-memory article store: every article, the category table, the badge list
// and the revision history, behind one reader/writer lock, optionally mirrored to one JSON file.
// Safe for concurrent use from any number of threads: queries share the lock, an update holds it
// exclusively from its lookup until it returns, file write included. Everything it hands out is
// a copy.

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

class ContentService final : public IContentService, public IUpdateAs {
 public:
  Result<Content> Get(std::string_view slug) const override;
  Result<std::vector<Content>> List(std::int64_t limit, std::int64_t offset,
                                    std::string_view category, std::string_view status,
                                    std::span<const std::string> badges) const override;
  Result<std::vector<Badge>> ListBadges() const override;
  Result<std::vector<Category>> ListCategories() const override;
  Result<Content> Update(Content c) override;
  Result<Content> UpdateAs(Content c, std::string_view actor) override;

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

  // The shared step of Update and UpdateAs; an empty actor skips the owner rule.
  Result<Content> update(Content c, std::string_view actor);
  // Rewrites the content file from the store; nothing when no file is configured. Expects mu
  // held exclusively, or construction still running.
  Status persistLocked();

  // The error of a record whose time cannot be written (a year outside 0 to 9999).
  static constexpr std::string_view kUnencodableTime = "json: time year outside of range [0,9999]";

  // Guards every field below except file and fs.
  mutable std::shared_mutex mu;
  std::vector<Content> items;                     // always in store order once built
  std::vector<contentRevision> history;           // oldest first
  std::map<std::string, std::string> categories;  // category slug to display name
  std::vector<std::string> categoryOrder;         // the order of ListCategories
  std::vector<std::string> allBadges;             // the badges known at construction, ascending
  std::uint64_t nextID = 1;
  // The encoded document of the last write, kept so that its capacity serves the next one.
  std::string fileBuffer;

  const std::string file;  // empty: the store is not persisted
  FileSystem& fs;
};

}  // namespace vemra
