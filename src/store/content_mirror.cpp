/*
 * Builds the content file from a state and a history held as already encoded strings, so that a
 * rewrite encodes the articles again but not the revisions. Elements pass from append() through
 * the pending list to the sealed one, which write() and purge() put between the file's head and
 * tail. A revision that could not be encoded is carried as a flag and surfaces as an error when
 * the file is next written after a seal.
 */
#include "store/content_mirror.hpp"

#include <iterator>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "content/content_rules.hpp"

namespace vemra::store {

ContentFileMirror::Element ContentFileMirror::append(const content::ContentRevision& revision) {
  auto element = std::make_shared<std::string>();
  const bool encoded = content::encodeHistoryElement(*element, revision, appended_ == 0);
  pending_.push_back(element);  // when it throws, nothing was appended
  // The element is added even when encoding failed; seal() carries the flag over, and from then on
  // writeWith() refuses.
  pendingEncoded_ = encoded && pendingEncoded_;
  ++appended_;
  return element;
}

void ContentFileMirror::seal() {
  // Moving shared pointers cannot throw: a throw (a failed allocation) leaves history_ as it was.
  history_.insert(history_.end(), std::make_move_iterator(pending_.begin()),
                  std::make_move_iterator(pending_.end()));
  // The entries left here are null after the move and must go before the next append.
  pending_.clear();
  historyEncoded_ = historyEncoded_ && pendingEncoded_;
  pendingEncoded_ = true;
}

Status ContentFileMirror::write(const content::ContentState& state) {
  return writeWith(state, history_);
}

Status ContentFileMirror::purge(const content::ContentState& state,
                                std::span<const Element> dropped) {
  // Elements are matched by address, not by text, so that a different revision with equal text
  // stays.
  const std::unordered_set<const std::string*> leaving = [&] {
    std::unordered_set<const std::string*> elements;
    for (const Element& element : dropped) elements.insert(element.get());
    return elements;
  }();
  std::vector<Element> kept;
  kept.reserve(history_.size());
  for (const Element& element : history_) {
    if (!leaving.contains(element.get())) kept.push_back(element);
  }
  // An element is its revision after a separator; the first of the array has none.
  if (!kept.empty() && kept.front()->starts_with(',')) {
    // A new string, since the old one is const and may be shared: ",x" becomes "x".
    kept.front() = std::make_shared<const std::string>(kept.front()->substr(1));
  }
  if (auto written = writeWith(state, kept); !written) return written;
  history_ = std::move(kept);
  // Back to zero when nothing is kept, so that the next append again leaves out the separator.
  appended_ = history_.size();
  return {};
}

Status ContentFileMirror::writeWith(const content::ContentState& state,
                                    std::span<const Element> history) {
  const auto unencodable = [] {
    return fail(ErrorKind::StorageFailure, std::string(content::kUnencodableTime));
  };
  if (!historyEncoded_) return unencodable();
  const bool withHistory = !history.empty();
  buffer_.clear();
  if (!content::encodeContentFileHead(buffer_, state.tables().categories, state.items(),
                                      withHistory)) {
    return unencodable();
  }
  if (!withHistory) return replaceFile(fs_, path_, buffer_);
  const std::size_t headSize = buffer_.size();
  // The tail goes in before any view is taken, because growing the buffer may move its text. Three
  // elements then make five pieces: head, three elements, tail.
  content::appendContentFileTail(buffer_);
  const std::string_view text = buffer_;
  std::vector<std::string_view> pieces;
  pieces.reserve(history.size() + 2);
  pieces.push_back(text.substr(0, headSize));
  for (const Element& element : history) pieces.push_back(*element);
  pieces.push_back(text.substr(headSize));
  return replaceFile(fs_, path_, pieces);
}

}  // namespace vemra::store
