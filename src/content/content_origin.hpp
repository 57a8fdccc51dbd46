#pragma once
// The first state of a store, built by the rules from where its articles come from: the seed
// catalogue or a content file. Every store starts from these, so that the same origin gives the
// same ids, order, categories and badges whatever keeps the articles afterwards.

#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "content/content.hpp"
#include "content/content_file.hpp"
#include "content/content_journal.hpp"
#include "content/content_state.hpp"

namespace vemra::content {

// The seed stamped and numbered in order; categories listed in the order they are first met.
std::shared_ptr<const ContentState> seededState(std::vector<Content> seed);
// Ids are file positions; the categories are the file's table, listed by slug.
std::shared_ptr<const ContentState> loadedState(StoredFile stored);
// The articles in store order over fixed tables.
std::shared_ptr<const ContentState> orderedState(std::shared_ptr<const ContentTables> tables,
                                                 std::vector<Content> items);

// Where a store starts: the first state and the revisions that led to it, oldest first.
struct ContentOrigin {
  std::shared_ptr<const ContentState> state;
  std::vector<ContentRevision> history;
  bool seeded = false;  // built from the seed: there is no content file yet
  JournalTail journal;  // the journal's records after the content file's history
};

// The start-up rule: the content file when `file` names one that exists (the seed is then not
// used), with the changes of its journal replayed, otherwise the seed. A torn last record of the
// journal is dropped with one log line. Errors: "no seed content available" for an empty seed; the
// file's and the journal's reading and parsing errors unchanged; a journal with records but no
// content file, which would start over from the seed without them.
Result<ContentOrigin> contentOrigin(std::vector<Content> seed, const std::string& file,
                                    FileSystem& fs);

}  // namespace vemra::content
