#pragma once
// Moving a whole site out of and into the store the settings name, as a site document
// (site_document.hpp). Both run in a process of their own, beside or instead of a server.

#include <string>

#include "base/error.hpp"
#include "config/config.hpp"

namespace vemra::transfer {

// What a transfer moved, for its log line.
struct Moved {
  std::size_t articles = 0;
  std::size_t revisions = 0;
};

// Writes the site at one instant to `file`, replacing it whole. The memory store's site is its
// content file, or the seed a first start would make when there is none (nothing is written to
// the store); the database store's is the database, whose schema is migrated first. Errors: the
// store's opening errors, "the database holds no articles", the file's writing error.
Result<Moved> exportSite(const config::Config& config, const std::string& file);

// Reads and checks the whole document at `file`, then fills the empty store with it: the memory
// store's content file, which must not exist yet, is written; the database, migrated first, is
// filled in one transaction. Errors: the file's reading error and the document's errors prefixed
// with the file's name; "the memory store needs VEMRA_CONTENT_FILE to import into"; "the store
// is not empty: ..." (nothing is written then); the store's errors.
Result<Moved> importSite(const config::Config& config, const std::string& file);

}  // namespace vemra::transfer
