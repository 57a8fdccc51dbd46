#pragma once
// Handling of secrets: the kernel's secure random source and constant-time comparison.

#include <span>
#include <string_view>

#include "base/error.hpp"

namespace vemra {

// Fills `bytes` from getrandom(2); its error ("getrandom: <reason>") when the source fails.
Status secureRandom(std::span<unsigned char> bytes);

// Whether a and b hold the same bytes, in a time that does not depend on where they first differ;
// texts of different lengths are unequal at once. For secrets: tokens and passwords.
bool constantTimeEqual(std::string_view a, std::string_view b);

}  // namespace vemra
