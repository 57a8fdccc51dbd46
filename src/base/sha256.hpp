#pragma once
// SHA-256 through OpenSSL's libcrypto, for keeping a secret's fingerprint instead of the secret,
// and for naming the page's own inline scripts in its content security policy.

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace vemra {

// The digest of `data` as 64 lower-case hex digits.
Result<std::string> sha256Hex(std::string_view data);
// The digest of `data` in base64 with padding (44 characters), as HTML and CSP hashes write it.
Result<std::string> sha256Base64(std::string_view data);

}  // namespace vemra
