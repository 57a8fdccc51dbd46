#pragma once
// The report of an allocation that failed while serving connections.

#include <string_view>

namespace vemra::http {

// Logs a failed allocation, at most once a second over the whole process.
void reportOutOfMemory(std::string_view where);

}  // namespace vemra::http
