#pragma once
// The content file as the in-memory store's mirror: it owns the file's path, the file-system
// seam, the revision history kept encoded (each revision once, as the file holds it, in a string
// of its own that the revision index shares instead of a decoded copy) and the buffer of the last
// write. The store tells it of every revision and asks it to write the whole
// file from a state; it never reads the store itself.
//
// Thread safety: append() and seal() run under the store's writer lock; write() runs without it,
// but only by the one rewriter that sealed, and never concurrently with another seal() or write().

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "content/content_file.hpp"
#include "content/content_state.hpp"

namespace vemra::store {

class ContentFileMirror {
 public:
  // `fs` must outlive the mirror.
  ContentFileMirror(std::string path, FileSystem& fs) : path_(std::move(path)), fs_(fs) {}

  // One revision as an element of the file's "history" array, its separator included.
  using Element = std::shared_ptr<const std::string>;

  // Adds a revision after every one added so far, and answers its element. A throw (a failed
  // allocation) adds nothing.
  Element append(const content::ContentRevision& revision);
  // Takes every revision appended so far into the next write. A throw takes none: they stay
  // appended for the next seal.
  void seal();
  // Replaces the file with the state's articles and the sealed history. Errors of the file system
  // pass through unchanged; an article or revision whose time cannot be written fails the write
  // (a storage failure).
  Status write(const content::ContentState& state);
  // Writes the file as write() does but without the elements `dropped` (those of one slug's
  // revisions), and only once it is written leaves them out of the history for good, so that a
  // failed write changes nothing. Expects every revision appended to be sealed.
  Status purge(const content::ContentState& state, std::span<const Element> dropped);
  // Revisions appended so far, sealed or not; under the store's writer lock.
  std::size_t revisions() const { return appended_; }

 private:
  const std::string path_;
  FileSystem& fs_;

  // Appended, not yet sealed: guarded by the store's writer lock.
  std::vector<Element> pending_;
  std::size_t appended_ = 0;
  bool pendingEncoded_ = true;  // false once a revision's time could not be written

  // Sealed: only the writer touches these.
  std::vector<Element> history_;  // the elements of the file's "history" array
  bool historyEncoded_ = true;
  // Writes the state's articles and `history`. Only by the writer.
  Status writeWith(const content::ContentState& state, std::span<const Element> history);

  // The encoded articles of the last write, kept so that its capacity serves the next one.
  std::string buffer_;
};

}  // namespace vemra::store
