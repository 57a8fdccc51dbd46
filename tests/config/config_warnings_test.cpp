/*
 * Checks that a profile which matches "demo" apart from case and white space, and an sso setup
 * without a token, each give their own warning.
 */
#include "config/config_warnings.hpp"

#include <gtest/gtest.h>

#include "support/layers.hpp"

namespace vemra {
namespace {

// Starts with the quote that closes the profile name, which the table puts in front of it.
const std::string kNearDemo = "\", not \"demo\": the demo accounts are off";
const std::string kNoToken =
    "VEMRA warning: VEMRA_SSO_TOKEN is empty: single sign-on signs nobody in, so nobody can edit";

// "D E M O" shows that inner spaces are ignored too; with no token it gives both warnings, the
// profile one first. "demos" is a different word, so it gives none.
TEST(ConfigWarnings, ProfilesNearDemoAndSingleSignOnWithoutATokenWarnOnceEach) {
  struct Case {
    std::string profile, token;
    std::vector<std::string> expected;
  } cases[] = {
      {"demo", "", {}},
      {"demo", "secret", {}},
      {"sso", "secret", {}},
      {"sso", "", {kNoToken}},
      {"Demo", "secret", {"VEMRA warning: VEMRA_PROFILE is \"Demo" + kNearDemo}},
      {" demo\t", "secret", {"VEMRA warning: VEMRA_PROFILE is \" demo\t" + kNearDemo}},
      {"D E M O", "", {"VEMRA warning: VEMRA_PROFILE is \"D E M O" + kNearDemo, kNoToken}},
      {"demos", "secret", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    Config config;
    config.profile = c.profile;
    config.ssoToken = c.token;
    EXPECT_EQ(configWarnings(config), c.expected);
  }
}

}  // namespace
}  // namespace vemra
