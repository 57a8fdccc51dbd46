#include "web/content_authoring.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>
#include <string>
#include <utility>

#include "service/content_json.hpp"
#include "web/article_reply.hpp"
#include "web/error_replies.hpp"
#include "web/json_reply.hpp"

namespace vemra {

namespace beast = boost::beast::http;

void createArticle(Exchange& x, const StoreAccess& store) {
  http::Response& w = x.response;
  const Identity& who = x.identity();
  if (!who.ok) return refuseUnidentified(w, who);
  if (!store.authoring) return methodNotAllowed(w);

  Content article;
  if (!decode(x.request, [&](const json::Value& v) { return readContent(v, article); })) {
    return jsonError(w, 400, "invalid JSON");
  }
  const Result<Content> created = store.authoring->Create(std::move(article), who.username);
  if (!created) return refuseOperation(w, Operation::Create, created.error());
  articleReply(w, 201, *created);
  w.set(beast::field::location, "/api/content/" + created->Slug);
}

void editArticle(Exchange& x, const StoreAccess& store) {
  http::Response& w = x.response;
  const Identity& who = x.identity();
  if (!who.ok) return refuseUnidentified(w, who);

  Content article;
  if (!decode(x.request, [&](const json::Value& v) { return readContent(v, article); })) {
    return jsonError(w, 400, "invalid JSON");
  }
  // The path names the article; a slug in the body changes nothing.
  article.Slug = x.slug();

  // A store that offers the owner rule gets the editor's name, one that offers authoring the
  // condition on the article's tag too. A condition that the store cannot check is not ignored.
  const TagCondition condition = changeCondition(x.request);
  if (condition && !store.authoring) return methodNotAllowed(w);
  const Result<Content> saved =
      store.authoring  ? store.authoring->UpdateIf(std::move(article), who.username, condition)
      : store.updateAs ? store.updateAs->UpdateAs(std::move(article), who.username)
                       : store.content->Update(std::move(article));
  if (!saved) return refuseOperation(w, Operation::Edit, saved.error());
  articleReply(w, 200, *saved);
}

void retireArticle(Exchange& x, const StoreAccess& store) {
  http::Response& w = x.response;
  const Identity& who = x.identity();
  if (!who.ok) return refuseUnidentified(w, who);
  if (!store.authoring) return methodNotAllowed(w);

  const Status retired =
      store.authoring->Delete(x.slug(), who.username, changeCondition(x.request));
  if (!retired) return refuseOperation(w, Operation::Retire, retired.error());
  w.result(beast::status::no_content);
  w.body().clear();
}

}  // namespace vemra
