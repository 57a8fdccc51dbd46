#pragma once
// The history endpoints below an article: one page of its revisions, newest first, and one
// revision in full. Read-only. The whole history is for the article's author and the editors (and
// everyone where drafts are public); any other reader sees only the revisions that were published,
// of an article they may see now; a history they may not see answers exactly as an unknown slug.

#include "content/visibility.hpp"
#include "store/content_store.hpp"
#include "web/exchange.hpp"

namespace vemra::web {

// The exchange's path is a revision path.
void readRevisions(Exchange& x, const store::ContentStore& store, const content::Viewer& viewer);

}  // namespace vemra::web
