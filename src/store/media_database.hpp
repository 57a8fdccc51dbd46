#pragma once
// The postgres store's images: one row each in the database's media table (made by the schema's
// migrations), so that every instance serves every image. An instance keeps the images it served
// last in a cache of at most cacheBytes, the oldest read dropped first; a kept image never
// changes, so the cache is never stale. Errors of the database are Unavailable.

#include <cstddef>
#include <memory>
#include <string>

#include "store/media_store.hpp"

namespace vemra::store {

std::unique_ptr<MediaStore> mediaInDatabase(std::string target, std::size_t cacheBytes);

}  // namespace vemra::store
