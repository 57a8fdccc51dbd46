#include "store/content_mirror.hpp"

#include <iterator>
#include <string_view>
#include <vector>

#include "content/content_rules.hpp"

namespace vemra::store {

ContentFileMirror::Element ContentFileMirror::append(const content::ContentRevision& revision) {
  auto element = std::make_shared<std::string>();
  const bool encoded = content::encodeHistoryElement(*element, revision, appended_ == 0);
  pending_.push_back(element);  // when it throws, nothing was appended
  pendingEncoded_ = encoded && pendingEncoded_;
  ++appended_;
  return element;
}

void ContentFileMirror::seal() {
  // Moving shared pointers cannot throw: a throw (a failed allocation) leaves history_ as it was.
  history_.insert(history_.end(), std::make_move_iterator(pending_.begin()),
                  std::make_move_iterator(pending_.end()));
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
  std::vector<std::string_view> pieces;
  pieces.reserve(history_.size() + 2);
  pieces.push_back(text.substr(0, headSize));
  for (const Element& element : history_) pieces.push_back(*element);
  pieces.push_back(text.substr(headSize));
  return replaceFile(fs_, path_, pieces);
}

}  // namespace vemra::store
