#pragma once
// Settings that are valid but almost certainly not what the operator meant. Each is one log line
// at start; what the server does is unchanged.

#include <string>
#include <vector>

#include "config/config.hpp"

namespace vemra::config {

// "VEMRA warning: ..." lines: a profile that is "demo" but for letter case or blanks (the demo
// accounts stay off); a profile other than demo with no single-sign-on token (nobody can sign in).
std::vector<std::string> configWarnings(const Config& config);

}  // namespace vemra::config
