#pragma once
// The history endpoints below an article: one page of its revisions, newest first, and one
// revision in full. Read-only, for whoever can read the article; a store without the history
// capability (`history` null) has no revisions to show.

#include "service/revision_history.hpp"
#include "web/exchange.hpp"

namespace vemra {

// The exchange's path is a revision path.
void readRevisions(Exchange& x, const IRevisionHistory* history);

}  // namespace vemra
