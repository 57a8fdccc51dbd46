#include "web/content_authoring.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>
#include <optional>
#include <string>
#include <utility>

#include "content/content_json.hpp"
#include "web/article_reply.hpp"
#include "web/error_replies.hpp"
#include "web/json_reply.hpp"

namespace vemra::web {

namespace beast = boost::beast::http;

std::optional<content::Content> submittedBy(Exchange& x, const auth::Identity& who) {
  if (!who.ok) {
    refuseUnidentified(x.response, who);
    return std::nullopt;
  }
  content::Content article;
  if (!decode(x.request, [&](const json::Value& v) { return content::readContent(v, article); })) {
    jsonError(x.response, 400, "invalid JSON");
    return std::nullopt;
  }
  return article;
}

void createArticle(Exchange& x, store::ContentStore& store) {
  http::Response& w = x.response;
  const auth::Identity& who = x.identity();
  auto article = submittedBy(x, who);
  if (!article) return;
  const Result<content::Content> created = store.create(std::move(*article), who.username);
  if (!created) return refuseOperation(w, Operation::Create, created.error());
  articleReply(w, 201, *created);
  w.set(beast::field::location, "/api/content/" + created->slug);
}

void editArticle(Exchange& x, store::ContentStore& store) {
  http::Response& w = x.response;
  const auth::Identity& who = x.identity();
  auto article = submittedBy(x, who);
  if (!article) return;
  // The path names the article; a slug in the body changes nothing.
  article->slug = x.slug();

  const Result<content::Content> saved =
      store.update(std::move(*article), who.username, changeCondition(x.request));
  if (!saved) return refuseOperation(w, Operation::Edit, saved.error());
  articleReply(w, 200, *saved);
}

void retireArticle(Exchange& x, store::ContentStore& store) {
  http::Response& w = x.response;
  const auth::Identity& who = x.identity();
  if (!who.ok) return refuseUnidentified(w, who);

  const Status retired = store.remove(x.slug(), who.username, changeCondition(x.request));
  if (!retired) return refuseOperation(w, Operation::Retire, retired.error());
  w.result(beast::status::no_content);
  w.body().clear();
}

}  // namespace vemra::web
