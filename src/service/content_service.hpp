#pragma once
// ContentService, the in-memory article store: every article, the category table and the badge
// list, optionally mirrored with the revision history to one JSON file (ContentFileMirror). The
// rules of what an article becomes are content_rules'; this class only keeps states.
//
// Safe for concurrent use from any number of threads. Readers wait for no update and no write:
// they read the state last published, which never changes. Updates are serialised by a writer lock of their own and
// applied in arrival order; with a file, the updates that arrive while a write is in flight are
// written together by the next write (group commit). The state readers see changes at one
// instant, after the write holding the update was attempted, so a refused update changes nothing
// and a failed write leaves its changes visible (the next write holds them too). Everything it
// hands out is a copy.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/files.hpp"
#include "service/content.hpp"
#include "service/content_mirror.hpp"
#include "service/content_state.hpp"
#include "service/content_store.hpp"
#include "service/published_content.hpp"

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

class ContentService final : public PublishedContent {
 public:
  Result<Content> Update(Content c) override;
  Result<Content> UpdateAs(Content c, std::string_view actor) override;

 private:
  friend Result<std::shared_ptr<ContentService>> NewContentService(std::vector<Content> seed,
                                                                   std::string file,
                                                                   FileSystem& fs);

  ContentService(std::shared_ptr<const ContentState> initial,
                 std::unique_ptr<ContentFileMirror> mirror);

  // The updates written by one write, and how that write went.
  struct Batch {
    bool done = false;
    Status result;
  };

  // The shared step of Update and UpdateAs; an empty actor skips the owner rule.
  Result<Content> update(Content c, std::string_view actor);
  // Waits until a write holding the batch has been attempted, leading that write when no other
  // is in flight, and returns its result. Expects lock to hold writerMu_.
  Status awaitWrite(std::unique_lock<std::mutex>& lock, std::shared_ptr<Batch> batch);

  mutable std::mutex writerMu_;
  std::condition_variable writeDone_;
  // Guarded by writerMu_: the newest state, holding every accepted update (it may not be visible
  // yet); the batch that the next write will hold; whether a write is in flight.
  std::shared_ptr<const ContentState> latest_;
  std::shared_ptr<Batch> open_;
  bool writing_ = false;

  const std::unique_ptr<ContentFileMirror> mirror_;  // null: the store is not persisted
};

}  // namespace vemra
