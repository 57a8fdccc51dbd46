#pragma once
// The journal beside the content file: the changes accepted since the file was last written, one
// record a line, oldest first. A record is the compact JSON object {"position":N,"revision":R}: R
// is the revision in the content file's own form, N its place in the whole history (0 for the
// first revision the store ever kept), so that a record the content file already holds is known
// by its position alone. A line ends with "\n" once its append is complete; a last line without it
// is a record torn by a crash in the middle of its append, never acknowledged.
//
// Start-up reads the content file and then the journal: records before the file's history length
// are skipped (the file was written after them and the journal not yet cut), the rest must follow
// on from it one by one and are applied to the file's articles as the store applied them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "content/content.hpp"
#include "content/content_file.hpp"

namespace vemra::content {

// The journal's path for the content file at `contentFile`.
std::string journalPathOf(std::string_view contentFile);

// Appends the record of `revision` at `position`, with its line end. False when its time cannot
// be written; out is then unusable.
bool encodeJournalRecord(std::string& out, std::uint64_t position, const ContentRevision& revision);

struct JournalRecord {
  std::uint64_t position = 0;
  ContentRevision revision;
  std::size_t end = 0;  // the offset just past its line end
};

struct JournalText {
  std::vector<JournalRecord> records;
  std::size_t tornAt = 0;  // the offset of a torn last record
  bool torn = false;
};

// Reads every complete record; a torn last one is left out and reported. Fails naming the path and
// the offset of the first line that is not a record.
Result<JournalText> decodeJournal(std::string_view text, std::string_view path);

// The records of a journal that the content file does not hold yet, kept by the store that goes on
// writing the journal until the file is next written.
struct JournalTail {
  std::string text;               // their lines, in order
  std::vector<std::size_t> ends;  // where each one ends in text
  std::uint64_t first = 0;        // the position of the first
  bool exists = false;            // whether the journal file is there
  bool torn = false;              // it ends in a torn record: it must be replaced before appending
};

// Applies the records that follow on from the file's history to its articles and appends their
// revisions to its history; the articles are left in store order when any was applied. Answers
// the records applied, as a tail of the journal. Fails naming the path and the record's offset when
// a record leaves a gap after the history, names an article the file does not hold as it says (an
// update or removal of a slug not there, a creation of one that is), or records an operation the
// store never makes.
Result<JournalTail> replayJournal(StoredFile& stored, const JournalText& journal,
                                  std::string_view text, std::string_view path);

}  // namespace vemra::content
