#pragma once
// The one table of how a refused operation is answered: for each operation and error kind, the
// status and whether the body carries the store's text or a fixed one.

#include "auth/identity.hpp"
#include "base/error.hpp"
#include "http/http_types.hpp"

namespace vemra::web {

enum class Operation {
  // One article by slug: every failure, an invalid slug included, reads as a missing article.
  ReadArticle,
  // A list, the categories, the badges, the feeds: 500 with the store's text.
  ReadList,
  // A saved edit: a changed article is a 412; a missing article, the owner rule and a failed file
  // write (whose change stays in effect, its editor learning why the file was not written) are
  // 400 with the store's text.
  Edit,
  // A creation: 400 bad input, 404 missing, 403 owner rule, 409 taken slug, 412 changed article,
  // 503 "store unavailable" when keeping the change failed or the shared store is out of reach.
  Create,
  // A retirement: as a creation, but a slug that cannot name an article reads as a missing one.
  Retire,
  // A history read: a missing article or revision is 404 with the store's text, an invalid slug
  // reads as a missing article, and an outage is 503 "store unavailable".
  History,
};

// The JSON error reply of `op` refused with `e`.
void refuseOperation(http::Response& w, Operation op, const Error& e);

// The refusal of a request that needs an identity and has none: 401 "authentication required",
// or 503 "store unavailable" when its token could not be checked.
void refuseUnidentified(http::Response& w, const auth::Identity& who);

}  // namespace vemra::web
