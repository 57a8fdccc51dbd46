#pragma once
// One request as the application answers it: the request and its response, its route-table row,
// the article slug and revision path read from its path once, and its identity, worked out on
// first use and at most once (a read that never asks does not reach the sessions). Used by one
// thread at a time.

#include <cstddef>
#include <optional>
#include <string_view>

#include "auth/identity.hpp"
#include "content/content.hpp"
#include "http/http_types.hpp"
#include "web/revision_path.hpp"

namespace vemra::web {

// What the application keeps in http::Request::notes between mayWait, readsBody and serve of
// the same request, so that the route is found and the identity worked out once.
struct RequestNotes {
  std::optional<std::size_t> route;        // none: a path that is redirected or refused
  std::optional<auth::Identity> identity;  // worked out yet or not
};

class Exchange {
 public:
  // `notes` and `resolver` must outlive the exchange.
  Exchange(const http::Request& request, http::Response& response, RequestNotes& notes,
           const auth::IdentityResolver& resolver);

  const http::Request& request;
  http::Response& response;

  std::string_view method() const { return request.method(); }
  // The decoded path after "/api/content/", unchanged: the store normalises it, and any further
  // slashes stay in it. The whole path when it does not start so.
  std::string_view slug() const { return slug_; }
  // The history or revision the path names, if any.
  const std::optional<RevisionPath>& revision() const { return revision_; }
  // Who is asking, worked out on the first call.
  const auth::Identity& identity();
  // Who is asking as the writer of a change: no name when unidentified.
  content::Actor actor();

 private:
  RequestNotes& notes_;
  const auth::IdentityResolver& resolver_;
  std::string_view slug_;
  std::optional<RevisionPath> revision_;
};

}  // namespace vemra::web
