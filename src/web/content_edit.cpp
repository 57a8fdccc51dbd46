// The PUT branch of the article endpoint: an identified user saves changes to an existing article,
// optionally only while it is still the version they opened (If-Match).

#include <string_view>
#include <utility>

#include "service/content_json.hpp"
#include "web/article_reply.hpp"
#include "web/handler.hpp"
#include "web/json_reply.hpp"

namespace vemra {
namespace {

// The status of a refused edit. A changed article is a 412; every kind else is a 400 carrying the
// store's text: a missing article too, and a failed file write, whose change stays in effect and
// whose editor learns why the file was not written.
unsigned editRefusalStatus(const Error& e) {
  switch (e.kind) {
    case ErrorKind::BadInput:
    case ErrorKind::NotFound:
    case ErrorKind::NotAllowed:
    case ErrorKind::StorageFailure:
      return 400;
    case ErrorKind::Conflict:
      return 409;
    case ErrorKind::Changed:
      return 412;
    case ErrorKind::Unavailable:
      return 503;
  }
  return 400;
}

}  // namespace

void Handler::contentEdit(const http::Request& r, http::Response& w, std::string_view slug) const {
  // The identity comes first, so that an anonymous request learns nothing about its body.
  const Identity who = identity(r);
  if (!who.ok) return refuseUnidentified(w, who);

  Content article;
  if (!decode(r, [&](const json::Value& v) { return readContent(v, article); })) {
    return jsonError(w, 400, "invalid JSON");
  }
  // The path names the article; a slug in the body changes nothing.
  article.Slug = slug;

  // The store applies the owner rule to the editor's name and the condition on the article's tag.
  const Result<Content> saved =
      content->update(std::move(article), who.username, changeCondition(r));
  if (!saved) return jsonError(w, editRefusalStatus(saved.error()), saved.error().message);
  articleReply(w, 200, *saved);
}

}  // namespace vemra
