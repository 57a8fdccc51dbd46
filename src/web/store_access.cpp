/*
 * Borrows the optional interfaces from the store it shares; a null store leaves them all null.
 */
#include "web/store_access.hpp"

namespace vemra {

// `content` is declared first, so it is set before the casts read it.
StoreAccess::StoreAccess(std::shared_ptr<IContentService> store)
    : content(std::move(store)),
      updateAs(dynamic_cast<IUpdateAs*>(content.get())),
      authoring(dynamic_cast<IAuthoring*>(content.get())),
      history(dynamic_cast<const IRevisionHistory*>(content.get())) {}

}  // namespace vemra
