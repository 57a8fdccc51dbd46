#pragma once
// The content file's journal as the in-memory store writes it (the format: content_journal). An
// accepted change is staged under the store's writer lock; the one writer of a batch flushes what
// was staged, appended and synced at once (group commit); once the content file holds every change
// up to a position, the journal is cut to the records after it. Everything not yet cut is kept in
// memory too, so that a journal an append may have left torn is replaced whole by the next flush.
//
// Thread safety: stage(), mark() and rollback() and takeStaged() run under the store's writer lock;
// flush() and cut() may run on any thread without it, and serialise with each other; staging never
// waits for their writes.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "content/content.hpp"
#include "content/content_journal.hpp"

namespace vemra::store {

class JournalWriter {
 public:
  // Records staged and not yet flushed.
  struct Staged {
    std::string text;
    std::vector<std::size_t> ends;  // where each record ends in text
    std::uint64_t first = 0;        // the position of the first
    bool encoded = true;            // false once a revision's time could not be written
  };
  // Where the staged records end, for rollback().
  struct Mark {
    std::size_t bytes = 0, records = 0;
    bool encoded = true;
  };

  // Goes on from what start-up left of the journal at `path`; `fs` must outlive the writer.
  JournalWriter(std::string path, FileSystem& fs, content::JournalTail tail);

  // Makes sure the journal file is there and whole (replaced by the records kept when it was
  // missing or torn). Errors of the file system pass through.
  Status open();

  // Stages the record of `revision` at `position`, one past the last staged. All or nothing.
  void stage(std::uint64_t position, const content::ContentRevision& revision);
  Mark mark() const { return {staged_.text.size(), staged_.ends.size(), staged_.encoded}; }
  // Drops what was staged after `mark`.
  void rollback(const Mark& mark) noexcept;
  // Everything staged so far; nothing is staged afterwards.
  Staged takeStaged() noexcept;

  // Makes the staged records durable: appends and syncs them, or replaces the journal with every
  // record kept when an earlier flush failed. They are kept either way, so that a failed flush is
  // carried by the next. A record whose time cannot be written fails the flush (a storage failure).
  Status flush(Staged staged);
  // Drops the records before `position`, which the content file now holds, from the journal.
  Status cut(std::uint64_t position);

 private:
  // Replaces the journal file with the kept records. Expects ioMu_ held.
  Status replaceKept();

  const std::string path_;
  FileSystem& fs_;

  // Guarded by the store's writer lock.
  Staged staged_;

  // Held through every write of the file, so that flushes and cuts reach it in order; never while
  // the store's writer lock is held.
  std::mutex ioMu_;
  // Held only to touch the members below, never through a write: staging takes it under the
  // store's writer lock and must not wait for the disk.
  mutable std::mutex mu_;
  // Guarded by mu_: the records flushed and not yet cut, and whether the file may not hold them
  // whole (missing, torn, or behind a failed append).
  Staged kept_;
  bool replace_ = false;
  // Guarded by mu_: what was staged and not yet kept, which kept_ has room for.
  std::size_t unkeptBytes_ = 0, unkeptRecords_ = 0;
};

}  // namespace vemra::store
