#pragma once
// The form of a person's name as the server takes it from a sign-in proxy or a settings list:
// short, and made of bytes that need no escaping in a log line, a header field or a JSON text.

#include <cstddef>
#include <string_view>

namespace vemra {

inline constexpr std::size_t kMaxUserNameBytes = 64;

// 1 to kMaxUserNameBytes bytes, each an ASCII letter or digit or one of ".", "_", "@" and "-".
bool validUserName(std::string_view name);

}  // namespace vemra
