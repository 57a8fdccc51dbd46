#pragma once
// The history endpoints below an article: one page of its revisions, newest first, and one
// revision in full. Read-only, for whoever can read the article.

#include "store/content_store.hpp"
#include "web/exchange.hpp"

namespace vemra::web {

// The exchange's path is a revision path.
void readRevisions(Exchange& x, const store::ContentStore& store);

}  // namespace vemra::web
