#pragma once
// What the article endpoints share: the reply that carries one article with its entity tag, the
// client's condition on the tag of the article it changes.

#include <string_view>

#include "content/content.hpp"
#include "content/content_tag.hpp"
#include "http/coded_body.hpp"
#include "http/http_types.hpp"

namespace vemra::web {

// The article as compact JSON with `status`, and its entity tag: the digest of the body sent.
void articleReply(http::Response& w, unsigned status, const content::Content& c);
// The encoded article `body` (compact JSON and a line feed, carrying its article tag) with 200, in
// the coding the request accepts, and that tag.
void encodedArticleReply(const http::Request& r, http::Response& w, const http::CodedBody& body);

// The request's If-Match and If-None-Match as a condition on the article's current tag, as HTTP
// evaluates them for a change; null when the request carries neither, so a plain save is
// unconditional.
content::TagCondition changeCondition(const http::Request& r);

}  // namespace vemra::web
