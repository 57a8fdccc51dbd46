#pragma once
// Entity tags of documents and articles, so that a client can tell whether what it holds is still
// current. A tag is a digest of the exact bytes a reader is sent: the same bytes give the same
// tag, and every accepted change of an article changes its encoded form (its text, its times or
// its id), so it changes its tag too. Pure functions.

#include <functional>
#include <string>
#include <string_view>

#include "content/content.hpp"

namespace vemra::content {

// A 64-bit FNV-1a digest of `document` as a quoted strong entity tag (18 bytes).
std::string entityTagOf(std::string_view document);

// The tag of an article's compact encoding (18 bytes, quoted). It is asked on every read of an
// article, so it takes the standard library's string hash, several times faster than FNV-1a's
// byte at a time; should that hash change with the library, a tag held across the upgrade only
// reads as stale.
std::string articleTagOf(std::string_view encodedArticle);
// The tag of a stored article: that of its compact encoding as findArticle answers it.
std::string articleTag(const Content& stored);

// A client's condition on the current tag of the article it changes (its If-Match, say): true
// when the change may go ahead. A null condition always holds and costs nothing.
using TagCondition = std::function<bool(std::string_view currentTag)>;

}  // namespace vemra::content
