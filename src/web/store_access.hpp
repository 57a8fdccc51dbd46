#pragma once
// The store as the endpoints reach it: the content service and the capabilities it offers beside
// it, looked up once at start-up. This is the one place that asks a store what else it is.

#include <memory>

#include "service/content_store.hpp"
#include "service/revision_history.hpp"

namespace vemra {

struct StoreAccess {
  explicit StoreAccess(std::shared_ptr<IContentService> store);

  std::shared_ptr<IContentService> content;
  // Null where the store does not offer them.
  IUpdateAs* updateAs = nullptr;
  IAuthoring* authoring = nullptr;
  const IRevisionHistory* history = nullptr;
};

}  // namespace vemra
