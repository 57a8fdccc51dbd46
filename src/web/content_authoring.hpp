#pragma once
// The author's endpoints: POST on the article list writes a new article, PUT on an article saves
// changes to it (optionally only while it is still the version the editor opened: If-Match),
// DELETE retires it, POST on its history brings a retired one back with its last text, DELETE on
// its history purges it. Each needs
// an identity, worked out before the body is looked at, so that an anonymous request learns nothing
// about it.

#include <optional>

#include "content/content.hpp"
#include "store/content_store.hpp"
#include "web/exchange.hpp"

namespace vemra::web {

// The article an identified author submits: refused with 401 (or 503) before the body is looked
// at, so that an anonymous request learns nothing about it, and with 400 when it is no article.
// Null when refused, the reply written.
std::optional<content::Content> submittedBy(Exchange& x, const auth::Identity& who);

void createArticle(Exchange& x, store::ContentStore& store);
void editArticle(Exchange& x, store::ContentStore& store);
void retireArticle(Exchange& x, store::ContentStore& store);
// 201 with the article brought back and its address; 409 "slug already exists" while another
// article holds the slug, 404 "content not found" when none was retired under it.
void restoreArticle(Exchange& x, store::ContentStore& store);
// 204 once the article and its whole history are gone for good; 403 for anyone but an editor, 404
// "content not found" for a slug that never had an article.
void purgeArticle(Exchange& x, store::ContentStore& store);

}  // namespace vemra::web
