#pragma once
// SHA-256 through OpenSSL's libcrypto, for keeping a secret's fingerprint instead of the secret.

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace vemra {

// The digest of `data` as 64 lower-case hex digits.
Result<std::string> sha256Hex(std::string_view data);

}  // namespace vemra
