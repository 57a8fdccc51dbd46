#pragma once
// The author's endpoints: POST on the article list writes a new article, PUT on an article saves
// changes to it (optionally only while it is still the version the editor opened: If-Match),
// DELETE retires it. Each needs an identity, worked out before the body is looked at, so that an
// anonymous request learns nothing about it.

#include "web/exchange.hpp"
#include "web/store_access.hpp"

namespace vemra {

// Creation and retirement need a store that offers authoring.
void createArticle(Exchange& x, const StoreAccess& store);
void editArticle(Exchange& x, const StoreAccess& store);
void retireArticle(Exchange& x, const StoreAccess& store);

}  // namespace vemra
