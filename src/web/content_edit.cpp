// The PUT branch of the article endpoint: an identified user saves changes to an existing article.

#include <string_view>
#include <utility>

#include "service/content_json.hpp"
#include "web/handler.hpp"
#include "web/json_reply.hpp"

namespace vemra {
namespace {

// The status of a refused edit. Every kind is a 400 carrying the store's text: a missing article
// too, and a failed file write, whose change stays in effect and whose editor learns why the file
// was not written. Only a shared store out of reach is a 503, which says to try again.
unsigned editRefusalStatus(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::BadInput:
    case ErrorKind::NotFound:
    case ErrorKind::NotAllowed:
    case ErrorKind::StorageFailure:
      return 400;
    case ErrorKind::Unavailable:
      return 503;
  }
  return 400;
}

}  // namespace

void Handler::contentEdit(const http::Request& r, http::Response& w, std::string_view slug) const {
  // The identity comes first, so that an anonymous request learns nothing about its body.
  const Identity who = identity(r);
  if (!who.ok) return jsonError(w, 401, "authentication required");

  Content article;
  if (!decode(r, [&](const json::Value& v) { return readContent(v, article); })) {
    return jsonError(w, 400, "invalid JSON");
  }
  // The path names the article; a slug in the body changes nothing.
  article.Slug = slug;

  // A store that offers the owner rule gets the editor's name; the capability is looked up on
  // every request rather than configured.
  auto* owned = dynamic_cast<IUpdateAs*>(content.get());
  const Result<Content> saved = owned ? owned->UpdateAs(std::move(article), who.username)
                                      : content->Update(std::move(article));
  if (!saved) return jsonError(w, editRefusalStatus(saved.error().kind), saved.error().message);
  jsonWrite(w, 200, [&](json::Writer& j) { writeContent(j, *saved); });
}

}  // namespace vemra
