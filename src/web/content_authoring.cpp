#include "web/content_authoring.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>
#include <optional>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "content/content_json.hpp"
#include "content/content_query.hpp"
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

namespace {

// The log line of a change that takes an article out of sight or back, or out of the history:
// who and which slug, never the article's text.
void logRetirement(std::string_view operation, std::string_view slug, std::string_view actor) {
  logLine("VEMRA content " + std::string(operation) + ": " +
          content::wantedSlug(slug).value_or(std::string(slug)) + " by " + std::string(actor));
}

// 201 with the new article and its address, or the store's refusal as a creation's.
void answerCreated(http::Response& w, const Result<content::Content>& created) {
  if (!created) return refuseOperation(w, Operation::Create, created.error());
  articleReply(w, 201, *created);
  w.set(beast::field::location, "/api/content/" + created->slug);
}

// 204 once the slug's article left (logged), or the store's refusal as a retirement's.
void answerRetired(http::Response& w, std::string_view operation, std::string_view slug,
                   std::string_view actor, const Status& retired) {
  if (!retired) return refuseOperation(w, Operation::Retire, retired.error());
  logRetirement(operation, slug, actor);
  w.result(beast::status::no_content);
  w.body().clear();
}

}  // namespace

void createArticle(Exchange& x, store::ContentStore& store) {
  const auth::Identity& who = x.identity();
  auto article = submittedBy(x, who);
  if (!article) return;
  answerCreated(x.response, store.create(std::move(*article), x.actor()));
}

void restoreArticle(Exchange& x, store::ContentStore& store) {
  const auth::Identity& who = x.identity();
  if (!who.ok) return refuseUnidentified(x.response, who);
  const std::string_view slug = x.revision()->slug;
  const Result<content::Content> restored = store.restore(slug, x.actor());
  if (restored) logRetirement("restored", slug, who.username);
  answerCreated(x.response, restored);
}

void editArticle(Exchange& x, store::ContentStore& store) {
  http::Response& w = x.response;
  const auth::Identity& who = x.identity();
  auto article = submittedBy(x, who);
  if (!article) return;
  // The path names the article; a slug in the body changes nothing.
  article->slug = x.slug();

  const Result<content::Content> saved =
      store.update(std::move(*article), x.actor(), changeCondition(x.request));
  if (!saved) return refuseOperation(w, Operation::Edit, saved.error());
  articleReply(w, 200, *saved);
}

void retireArticle(Exchange& x, store::ContentStore& store) {
  const auth::Identity& who = x.identity();
  if (!who.ok) return refuseUnidentified(x.response, who);
  answerRetired(x.response, "deleted", x.slug(), who.username,
                store.remove(x.slug(), x.actor(), changeCondition(x.request)));
}

void purgeArticle(Exchange& x, store::ContentStore& store) {
  const auth::Identity& who = x.identity();
  if (!who.ok) return refuseUnidentified(x.response, who);
  const std::string_view slug = x.revision()->slug;
  answerRetired(x.response, "purged", slug, who.username, store.purge(slug, x.actor()));
}

}  // namespace vemra::web
