#pragma once
// The number of rows of the route table, for what is sized by it without needing the table (the
// table checks that it has exactly this many).

#include <cstddef>

namespace vemra::web {

inline constexpr std::size_t kRouteCount = 16;

}  // namespace vemra::web
