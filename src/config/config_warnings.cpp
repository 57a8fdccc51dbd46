/*
 * Looks for two likely mistakes in a loaded Config and returns a line for each, without changing
 * anything. An exact "demo" profile ends the search at once, so its empty token is not reported.
 */
#include "config/config_warnings.hpp"

#include <cctype>

namespace vemra::config {
namespace {

// The profile with blanks removed and letters lower-cased, as an operator may have meant it.
std::string looseProfile(const std::string& profile) {
  std::string loose;
  for (const char c : profile) {
    // isspace and tolower need a value in unsigned char's range; a negative char would be
    // undefined behaviour.
    if (std::isspace(static_cast<unsigned char>(c)) == 0) {
      loose += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return loose;
}

}  // namespace

std::vector<std::string> configWarnings(const Config& config) {
  std::vector<std::string> warnings;
  if (config.profile == "demo") return warnings;
  // " Demo" arrives here and reduces to "demo"; with an empty token it yields both warnings.
  if (looseProfile(config.profile) == "demo") {
    warnings.push_back("VEMRA warning: VEMRA_PROFILE is \"" + config.profile +
                       "\", not \"demo\": the demo accounts are off");
  }
  if (config.ssoToken.empty()) {
    warnings.push_back(
        "VEMRA warning: VEMRA_SSO_TOKEN is empty: single sign-on signs nobody in, so nobody can "
        "edit");
  }
  return warnings;
}

}  // namespace vemra::config
