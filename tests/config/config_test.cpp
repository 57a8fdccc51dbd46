#include "config/config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vemra {
namespace {

const char* const kVariables[] = {"VEMRA_HTTP_ADDR",  "VEMRA_PROFILE",      "VEMRA_CONTENT_FILE",
                                  "VEMRA_POSTGRES_URL", "VEMRA_ALLOWED_ORIGINS", "VEMRA_SSO_HEADER",
                                  "VEMRA_SSO_TOKEN",  "VEMRA_SSO_COOKIE",   "VEMRA_DEMO_PASSWORD_ZADU",
                                  "VEMRA_DEMO_PASSWORD_TUX", "VEMRA_DEMO_PASSWORD_GOPHER",
                                  "VEMRA_METRICS_ADDR", "VEMRA_PUBLIC_URL"};

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVariables) unsetenv(v);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(ConfigTest, UnsetAndEmptyVariablesTakeTheDefaults) {
  setenv("VEMRA_PROFILE", "", 1);
  setenv("VEMRA_HTTP_ADDR", "", 1);
  const Config c = Load();
  EXPECT_EQ(c.HTTPAddr, ":8080");
  EXPECT_EQ(c.Profile, "demo");
  EXPECT_EQ(c.ContentFile, "");
  EXPECT_EQ(c.PostgresURL, "");
  EXPECT_EQ(c.AllowedOrigins, "http://localhost:5173");
  EXPECT_EQ(c.SSOHeader, "X-SSO-Token");
  EXPECT_EQ(c.SSOToken, "");
  EXPECT_EQ(c.SSOCookie, "");
  EXPECT_EQ(c.MetricsAddr, "");
  EXPECT_EQ(c.PublicURL, "");
}

TEST_F(ConfigTest, ValuesAreTakenByteForByte) {
  setenv("VEMRA_PROFILE", " Demo ", 1);
  setenv("VEMRA_ALLOWED_ORIGINS", "https://a, https://b", 1);
  setenv("VEMRA_SSO_HEADER", "authorization", 1);
  setenv("VEMRA_CONTENT_FILE", "data/content.json", 1);
  setenv("VEMRA_METRICS_ADDR", "127.0.0.1:9464", 1);
  setenv("VEMRA_PUBLIC_URL", "https://backlog.example.org/", 1);
  const Config c = Load();
  EXPECT_EQ(c.PublicURL, "https://backlog.example.org/");
  EXPECT_EQ(c.Profile, " Demo ");
  EXPECT_EQ(c.AllowedOrigins, "https://a, https://b");
  EXPECT_EQ(c.SSOHeader, "authorization");
  EXPECT_EQ(c.ContentFile, "data/content.json");
  EXPECT_EQ(c.MetricsAddr, "127.0.0.1:9464");
}

TEST_F(ConfigTest, DemoPasswordsLeaveOutUnsetAndEmptyOnes) {
  setenv("VEMRA_DEMO_PASSWORD_ZADU", " pass word ", 1);
  setenv("VEMRA_DEMO_PASSWORD_TUX", "", 1);
  const auto passwords = LoadDemoPasswords();
  ASSERT_EQ(passwords.size(), 1u);
  EXPECT_EQ(passwords.at("zadu"), " pass word ");
}

}  // namespace
}  // namespace vemra
