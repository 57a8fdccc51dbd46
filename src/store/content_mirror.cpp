#include "store/content_mirror.hpp"

#include <string_view>

#include "content/content_rules.hpp"

namespace vemra::store {
namespace {

// What the buffer of appended revisions may keep between seals: a few ordinary saves' worth.
constexpr std::size_t kKeptPendingCapacity = 1 << 20;

}  // namespace

void ContentFileMirror::append(const content::ContentRevision& revision) {
  const std::size_t before = pending_.size();
  bool encoded = false;
  try {
    encoded = content::encodeHistoryElement(pending_, revision, appended_ == 0);
  } catch (...) {
    pending_.resize(before);  // no half of an element stays behind to be written
    throw;
  }
  pendingEncoded_ = encoded && pendingEncoded_;
  ++appended_;
}

void ContentFileMirror::seal() {
  if (history_.empty()) {
    history_.swap(pending_);  // the history read at start: taken over, not copied
  } else {
    history_.append(pending_);  // when it throws, history_ is as it was and nothing below runs
  }
  // A large staging buffer (the history read at start, a burst of saves) is not kept for the next.
  if (pending_.capacity() > kKeptPendingCapacity) pending_ = std::string();
  pending_.clear();
  historyEncoded_ = historyEncoded_ && pendingEncoded_;
  pendingEncoded_ = true;
}

Status ContentFileMirror::write(const content::ContentState& state) {
  const auto unencodable = [] {
    return fail(ErrorKind::StorageFailure, std::string(content::kUnencodableTime));
  };
  if (!historyEncoded_) return unencodable();
  const bool withHistory = !history_.empty();
  buffer_.clear();
  if (!content::encodeContentFileHead(buffer_, state.tables().categories, state.items(),
                                      withHistory)) {
    return unencodable();
  }
  if (!withHistory) return replaceFile(fs_, path_, buffer_);
  const std::size_t headSize = buffer_.size();
  content::appendContentFileTail(buffer_);
  const std::string_view text = buffer_;
  const std::string_view pieces[] = {text.substr(0, headSize), history_, text.substr(headSize)};
  return replaceFile(fs_, path_, pieces);
}

}  // namespace vemra::store
