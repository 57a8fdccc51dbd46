#include "store/journal_writer.hpp"

#include <algorithm>
#include <utility>

#include "content/content_rules.hpp"

namespace vemra::store {

JournalWriter::JournalWriter(std::string path, FileSystem& fs, content::JournalTail tail)
    : path_(std::move(path)), fs_(fs), replace_(!tail.exists || tail.torn) {
  kept_.text = std::move(tail.text);
  kept_.ends = std::move(tail.ends);
  kept_.first = tail.first;
}

Status JournalWriter::open() {
  const std::lock_guard io(ioMu_);
  {
    const std::lock_guard lock(mu_);
    if (!replace_) return {};
  }
  return replaceKept();
}

void JournalWriter::stage(std::uint64_t position, const content::ContentRevision& revision) {
  const Mark before = mark();
  try {
    if (staged_.ends.empty()) staged_.first = position;
    staged_.encoded =
        content::encodeJournalRecord(staged_.text, position, revision) && staged_.encoded;
    staged_.ends.push_back(staged_.text.size());
    // Room for it among the kept records, so that keeping it when it is flushed cannot fail.
    // Counted first, so that a rollback after a failed reservation takes back what was counted.
    const std::lock_guard lock(mu_);
    unkeptBytes_ += staged_.text.size() - before.bytes;
    ++unkeptRecords_;
    kept_.text.reserve(kept_.text.size() + unkeptBytes_);
    kept_.ends.reserve(kept_.ends.size() + unkeptRecords_);
  } catch (...) {
    rollback(before);  // no half of a record stays behind to be flushed
    throw;
  }
}

void JournalWriter::rollback(const Mark& mark) noexcept {
  if (staged_.ends.size() > mark.records) {
    const std::lock_guard lock(mu_);
    unkeptBytes_ -= staged_.ends.back() - mark.bytes;
    unkeptRecords_ -= staged_.ends.size() - mark.records;
  }
  staged_.text.resize(mark.bytes);
  staged_.ends.resize(mark.records);
  staged_.encoded = mark.encoded;
}

JournalWriter::Staged JournalWriter::takeStaged() noexcept {
  Staged taken = std::move(staged_);
  staged_ = Staged{};
  return taken;
}

Status JournalWriter::flush(Staged staged) {
  if (staged.ends.empty()) return {};
  const std::lock_guard io(ioMu_);
  bool replace = false;
  {
    const std::lock_guard lock(mu_);
    unkeptBytes_ -= staged.text.size();
    unkeptRecords_ -= staged.ends.size();
    if (!staged.encoded) {
      return fail(ErrorKind::StorageFailure, std::string(content::kUnencodableTime));
    }
    // Within the room made when they were staged: keeping them allocates nothing, so that they
    // are kept however the write below ends.
    if (kept_.ends.empty()) kept_.first = staged.first;
    const std::size_t base = kept_.text.size();
    kept_.text.append(staged.text);
    for (const std::size_t end : staged.ends) kept_.ends.push_back(base + end);
    replace = replace_;
    // Until the append is known whole: a failure or a throw may have left part of a record
    // behind, and the next flush then replaces the journal whole.
    replace_ = true;
  }
  if (replace) return replaceKept();
  Status appended = fs_.appendFile(path_, staged.text);
  if (appended) appended = fs_.syncFile(path_);
  if (appended) {
    const std::lock_guard lock(mu_);
    replace_ = false;
  }
  return appended;
}

Status JournalWriter::cut(std::uint64_t position) {
  const std::lock_guard io(ioMu_);
  {
    const std::lock_guard lock(mu_);
    const std::uint64_t before = position > kept_.first ? position - kept_.first : 0;
    const auto dropped =
        static_cast<std::size_t>(std::min<std::uint64_t>(before, kept_.ends.size()));
    if (dropped == 0 && !replace_) return {};
    if (dropped > 0) {
      const std::size_t bytes = kept_.ends[dropped - 1];
      kept_.text.erase(0, bytes);
      kept_.ends.erase(kept_.ends.begin(),
                       kept_.ends.begin() + static_cast<std::ptrdiff_t>(dropped));
      for (std::size_t& end : kept_.ends) end -= bytes;
      kept_.first += dropped;
    }
    replace_ = true;
  }
  return replaceKept();
}

Status JournalWriter::replaceKept() {
  std::string text;
  {
    // A copy, so that staging (which may grow the kept records' room) never waits for the disk.
    const std::lock_guard lock(mu_);
    text = kept_.text;
  }
  Status replaced = replaceFile(fs_, path_, text);
  if (replaced) {
    const std::lock_guard lock(mu_);
    replace_ = false;
  }
  return replaced;
}

}  // namespace vemra::store
