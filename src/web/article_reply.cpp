#include "web/article_reply.hpp"

#include <boost/beast/http/field.hpp>

#include "content/content_json.hpp"
#include "http/preconditions.hpp"
#include "web/json_reply.hpp"

namespace vemra::web {

namespace beast = boost::beast::http;

void articleReply(http::Response& w, unsigned status, const content::Content& c) {
  jsonWrite(w, status, [&c](json::Writer& j) { content::writeContent(j, c); });
  std::string_view body = w.body();
  if (body.empty()) return;  // an article that cannot be encoded: no body and no tag
  body.remove_suffix(1);     // the line feed after the value is not part of the article
  w.set(beast::field::etag, content::articleTagOf(body));
}

void encodedArticleReply(const http::Request& r, http::Response& w, const http::CodedBody& body) {
  jsonWriteCoded(r, w, body);
  w.set(beast::field::etag, body.tag());
}

content::TagCondition changeCondition(const http::Request& r) {
  if (r.header("If-Match").empty() && r.header("If-None-Match").empty()) return nullptr;
  return [&message = r.message](std::string_view currentTag) {
    return http::checkPreconditions(message, currentTag) != http::Precondition::Failed;
  };
}

}  // namespace vemra::web
