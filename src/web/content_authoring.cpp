// The author's endpoints beside the edit: POST on the article list writes a new article, DELETE
// on an article retires it. Both need an identity and a store that offers authoring.

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>
#include <string>
#include <utility>

#include "service/content_json.hpp"
#include "web/article_reply.hpp"
#include "web/handler.hpp"
#include "web/json_reply.hpp"

namespace vemra {

namespace beast = boost::beast::http;

void Handler::contentCreate(const http::Request& r, http::Response& w) const {
  // The identity comes first, so that an anonymous request learns nothing about its body.
  const Identity who = identity(r);
  if (!who.ok) return refuseUnidentified(w, who);

  Content article;
  if (!decode(r, [&](const json::Value& v) { return readContent(v, article); })) {
    return jsonError(w, 400, "invalid JSON");
  }
  const Result<Content> created = content->create(std::move(article), who.username);
  if (!created) return authoringError(w, created.error());
  articleReply(w, 201, *created);
  w.set(beast::field::location, "/api/content/" + created->Slug);
}

void Handler::contentRetire(const http::Request& r, http::Response& w,
                            std::string_view slug) const {
  const Identity who = identity(r);
  if (!who.ok) return refuseUnidentified(w, who);

  const Status retired = content->remove(slug, who.username, changeCondition(r));
  // A slug that cannot name an article reads as a missing one, as it does for reading.
  if (!retired && retired.error().kind == ErrorKind::BadInput) {
    return jsonError(w, 404, "content not found");
  }
  if (!retired) return authoringError(w, retired.error());
  w.result(beast::status::no_content);
  w.body().clear();
}

}  // namespace vemra
