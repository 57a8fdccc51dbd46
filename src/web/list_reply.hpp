#pragma once
// The reply of a paged list endpoint.

#include <cstdint>

#include "web/json_reply.hpp"

namespace vemra::web {

// {"items": the page that writePage writes, "limit": limit, "offset": offset}.
template <class WritePage>
void writeList(http::Response& w, std::int64_t limit, std::int64_t offset, WritePage writePage) {
  jsonWrite(w, 200, [&](json::Writer& j) {
    j.beginObject();
    j.key("items");
    writePage(j);
    j.key("limit");
    j.integer(limit);
    j.key("offset");
    j.integer(offset);
    j.endObject();
  });
}

}  // namespace vemra::web
