/*
 * Ties a request to its response and resolves the caller on demand, storing the result in the
 * shared notes, where a later exchange over the same notes finds it.
 */
#include "web/exchange.hpp"

namespace vemra::web {

Exchange::Exchange(const http::Request& request, http::Response& response, RequestNotes& notes,
                   const auth::IdentityResolver& resolver)
    : request(request),
      response(response),
      notes_(notes),
      resolver_(resolver),
      slug_(request.path),
      revision_(revisionPath(request.path)) {
  // "/api/content/a/b" leaves "a/b". The slug is a view, so the path's text must stay in place.
  constexpr std::string_view kArticlePrefix = "/api/content/";
  if (slug_.starts_with(kArticlePrefix)) slug_.remove_prefix(kArticlePrefix.size());
}

const auth::Identity& Exchange::identity() {
  if (!notes_.identity) notes_.identity = resolver_.identify(request);
  return *notes_.identity;
}

content::Actor Exchange::actor() {
  const auth::Identity& who = identity();
  if (!who.ok) return {};
  return content::Actor(who.username, who.editor);
}

}  // namespace vemra::web
