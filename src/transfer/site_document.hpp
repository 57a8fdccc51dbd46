#pragma once
// The site document: a whole site as one JSON file, what `export` writes and `import` reads.
//
// Format version 1 is the content file's document with two members first: "format" (always
// "vemra-site") and "formatVersion" (1), then "categories", "content" (every article in the order
// of its id, each as the content file stores it) and "history" (every revision, oldest first, each
// as the content file stores it, so that fields a revision gains flow through; left out while
// empty). A reader of the content file skips the first two members, so a document can also serve as
// a content file. Media, once the site has any, come in a later version as a member "media"; a
// document of a version this build does not know is refused, never half read.

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "content/content_file.hpp"
#include "store/content_store.hpp"

namespace vemra::transfer {

inline constexpr std::string_view kSiteFormat = "vemra-site";
inline constexpr unsigned kSiteFormatVersion = 1;

// The document of a copy of a store. Errors: a time that cannot be written.
Result<std::string> encodeSiteDocument(const store::StoreCopy& copy);

// Reads and checks a whole document before anyone writes anything: the format and its version,
// the content file's reading rules, and every article's slug valid and given once. Errors name
// what is wrong: the JSON parser's error with its offset, "not a site document (no \"format\":
// \"vemra-site\")", "site document format version N is not supported (this build reads 1)",
// "article N: ..." for the N-th article of "content".
Result<content::StoredFile> decodeSiteDocument(std::string_view text);

}  // namespace vemra::transfer
