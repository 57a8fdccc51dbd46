/*
 * Checks how environment variables become a Config: the defaults, values taken over verbatim,
 * refusals with their exact messages, the choice of store, and the demo passwords. Tests set
 * variables with setenv and then call loadConfig or loadDemoPasswords, so the environment of the
 * process is state they all share. The fixture clears the listed variables around each test, which
 * keeps the outcome independent of the shell and of test order. Refusals are compared as whole
 * messages, so rewording one in the loader means changing it here too.
 */
#include "config/config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/layers.hpp"

namespace vemra {
namespace {

// Every variable used by these tests has to be listed here. One left out would keep a value from
// the developer's shell or from an earlier test, and the checks of the defaults could then fail
// for no visible reason.
const char* const kVariables[] = {"VEMRA_HTTP_ADDR",
                                  "VEMRA_PROFILE",
                                  "VEMRA_CONTENT_FILE",
                                  "VEMRA_POSTGRES_URL",
                                  "VEMRA_ALLOWED_ORIGINS",
                                  "VEMRA_SSO_HEADER",
                                  "VEMRA_SSO_TOKEN",
                                  "VEMRA_SSO_COOKIE",
                                  "VEMRA_DEMO_PASSWORD_ZADU",
                                  "VEMRA_DEMO_PASSWORD_TUX",
                                  "VEMRA_DEMO_PASSWORD_GOPHER",
                                  "VEMRA_HTTP_MEMORY_MIB",
                                  "VEMRA_HTTP_IDLE_SECONDS",
                                  "VEMRA_METRICS_ADDR",
                                  "VEMRA_PUBLIC_URL",
                                  "VEMRA_SESSION_HOURS",
                                  "VEMRA_STORE",
                                  "VEMRA_SSO_USER_HEADER",
                                  "VEMRA_SSO_LOGIN_URL",
                                  "VEMRA_EDITORS",
                                  "VEMRA_DRAFTS"};

class ConfigTest : public ::testing::Test {
 protected:
  // Also called between the rows of a table test, to drop what the previous row set.
  void SetUp() override {
    for (const char* v : kVariables) unsetenv(v);
  }
  void TearDown() override { SetUp(); }
};

// Two variables are set to an empty string and the others are unset; both must give the default.
TEST_F(ConfigTest, UnsetAndEmptyVariablesTakeTheDefaults) {
  setenv("VEMRA_PROFILE", "", 1);
  setenv("VEMRA_HTTP_ADDR", "", 1);
  const Config c = loadConfig().value();
  EXPECT_EQ(c.httpAddr, ":8080");
  EXPECT_EQ(c.profile, "demo");
  EXPECT_EQ(c.contentFile, "");
  EXPECT_EQ(c.postgresUrl, "");
  EXPECT_EQ(c.allowedOrigins, "http://localhost:5173");
  EXPECT_EQ(c.ssoHeader, "X-SSO-Token");
  EXPECT_EQ(c.ssoToken, "");
  EXPECT_EQ(c.ssoCookie, "");
  EXPECT_EQ(c.metricsAddr, "");
  EXPECT_EQ(c.publicUrl, "");
  // The variable counts MiB while the field counts bytes: 256 shifted left by 20 is 268,435,456.
  EXPECT_EQ(c.httpMemoryBudget, 256u << 20);
  EXPECT_EQ(c.httpIdleTimeout, std::chrono::seconds(120));
  EXPECT_EQ(c.sessionLifetime, std::chrono::hours(24));
  EXPECT_EQ(c.ssoUserHeader, "");
  EXPECT_EQ(c.ssoLoginUrl, "");
  EXPECT_TRUE(c.editors.empty());
  EXPECT_FALSE(c.draftsPublic);
}

// The spaces around " Demo " and after the comma in the origins survive, since nothing is trimmed
// or folded. The editors are the exception: that list is split at commas and each name is trimmed,
// so " alice " becomes "alice".
TEST_F(ConfigTest, ValuesAreTakenByteForByte) {
  setenv("VEMRA_PROFILE", " Demo ", 1);
  setenv("VEMRA_ALLOWED_ORIGINS", "https://a, https://b", 1);
  setenv("VEMRA_SSO_HEADER", "authorization", 1);
  setenv("VEMRA_CONTENT_FILE", "data/content.json", 1);
  setenv("VEMRA_METRICS_ADDR", "127.0.0.1:9464", 1);
  setenv("VEMRA_PUBLIC_URL", "https://backlog.example.org/", 1);
  setenv("VEMRA_HTTP_MEMORY_MIB", "64", 1);
  setenv("VEMRA_HTTP_IDLE_SECONDS", "2", 1);
  setenv("VEMRA_SESSION_HOURS", "168", 1);
  setenv("VEMRA_SSO_USER_HEADER", "X-SSO-User", 1);
  setenv("VEMRA_SSO_LOGIN_URL", "/oauth2/start", 1);
  setenv("VEMRA_EDITORS", " alice ,bob@example.org", 1);
  setenv("VEMRA_DRAFTS", "public", 1);
  const Config c = loadConfig().value();
  EXPECT_EQ(c.ssoUserHeader, "X-SSO-User");
  EXPECT_EQ(c.ssoLoginUrl, "/oauth2/start");
  EXPECT_EQ(c.editors, (std::vector<std::string>{"alice", "bob@example.org"}));
  EXPECT_TRUE(c.draftsPublic);
  EXPECT_EQ(c.publicUrl, "https://backlog.example.org/");
  EXPECT_EQ(c.profile, " Demo ");
  EXPECT_EQ(c.allowedOrigins, "https://a, https://b");
  EXPECT_EQ(c.ssoHeader, "authorization");
  EXPECT_EQ(c.contentFile, "data/content.json");
  EXPECT_EQ(c.metricsAddr, "127.0.0.1:9464");
  EXPECT_EQ(c.httpMemoryBudget, 64u << 20);
  EXPECT_EQ(c.httpIdleTimeout, std::chrono::seconds(2));
  EXPECT_EQ(c.sessionLifetime, std::chrono::hours(168));
}

TEST_F(ConfigTest, RefusesControlBytesInHeaderValuesAndNumbersOutOfRange) {
  constexpr const char* kEditorsError =
      "VEMRA_EDITORS must list user names (letters, digits, \".\", \"_\", \"@\", \"-\"), "
      "separated by commas";
  const struct {
    const char* variable;
    const char* value;
    const char* error;  // empty: accepted
  } cases[] = {
      {"VEMRA_ALLOWED_ORIGINS", "https://a\r\nSet-Cookie: x=1",
       "VEMRA_ALLOWED_ORIGINS holds a control byte at position 9; a value sent in header fields "
       "may hold none"},
      {"VEMRA_ALLOWED_ORIGINS", "https://a\tb",
       "VEMRA_ALLOWED_ORIGINS holds a control byte at position 9; a value sent in header fields "
       "may hold none"},
      {"VEMRA_SSO_HEADER", "X-Token\n",
       "VEMRA_SSO_HEADER holds a control byte at position 7; a value sent in header fields may "
       "hold none"},
      {"VEMRA_SSO_HEADER", "X-Token\x7f",
       "VEMRA_SSO_HEADER holds a control byte at position 7; a value sent in header fields may "
       "hold none"},
      {"VEMRA_ALLOWED_ORIGINS", "https://\xc3\xa9.example", ""},
      {"VEMRA_HTTP_MEMORY_MIB", "0",
       "VEMRA_HTTP_MEMORY_MIB must be a whole number from 1 to 1000000"},
      {"VEMRA_HTTP_MEMORY_MIB", "12MB",
       "VEMRA_HTTP_MEMORY_MIB must be a whole number from 1 to 1000000"},
      {"VEMRA_HTTP_MEMORY_MIB", "1000001",
       "VEMRA_HTTP_MEMORY_MIB must be a whole number from 1 to 1000000"},
      {"VEMRA_HTTP_IDLE_SECONDS", "-1",
       "VEMRA_HTTP_IDLE_SECONDS must be a whole number from 1 to 1000000"},
      {"VEMRA_HTTP_IDLE_SECONDS", " 5",
       "VEMRA_HTTP_IDLE_SECONDS must be a whole number from 1 to 1000000"},
      {"VEMRA_SESSION_HOURS", "0", "VEMRA_SESSION_HOURS must be a whole number from 1 to 1000000"},
      {"VEMRA_SESSION_HOURS", "1.5",
       "VEMRA_SESSION_HOURS must be a whole number from 1 to 1000000"},
      {"VEMRA_SSO_USER_HEADER", "X-SSO-User", ""},
      {"VEMRA_SSO_USER_HEADER", "X SSO User", "VEMRA_SSO_USER_HEADER must be a header field name"},
      {"VEMRA_SSO_USER_HEADER", "X-User:", "VEMRA_SSO_USER_HEADER must be a header field name"},
      {"VEMRA_SSO_LOGIN_URL", "https://sso.example.org/login", ""},
      {"VEMRA_SSO_LOGIN_URL", "/oauth2/start", ""},
      {"VEMRA_SSO_LOGIN_URL", "javascript:alert(1)",
       "VEMRA_SSO_LOGIN_URL must start with http://, https:// or /"},
      {"VEMRA_SSO_LOGIN_URL", "//elsewhere.example/login",
       "VEMRA_SSO_LOGIN_URL must start with http://, https:// or /"},
      {"VEMRA_EDITORS", "alice, bob@example.org", ""},
      {"VEMRA_EDITORS", "alice,,bob", kEditorsError},
      {"VEMRA_EDITORS", "alice;bob", kEditorsError},
      {"VEMRA_DRAFTS", "public", ""},
      {"VEMRA_DRAFTS", "Public", "VEMRA_DRAFTS must be private or public"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable + std::string("=") + c.value);
    // Without this a refused value from an earlier row would still be set, and its error could
    // hide the result of the current row.
    SetUp();
    setenv(c.variable, c.value, 1);
    const auto loaded = loadConfig();
    if (*c.error == '\0') {
      EXPECT_TRUE(loaded.has_value());
    } else {
      // ASSERT rather than EXPECT, because the next line reads the error, which does not exist
      // when loading succeeded.
      ASSERT_FALSE(loaded.has_value());
      EXPECT_EQ(loaded.error().message, c.error);
    }
  }
}

// An empty VEMRA_STORE means memory even when a URL is given, and the URL is still passed on in
// the Config. Names are matched exactly, so "Postgres" with a capital is refused. In the refused
// rows the kind is a placeholder that no check reads.
TEST_F(ConfigTest, TheStoreIsMemoryOrPostgresWithAURL) {
  const struct {
    const char* store;
    const char* url;
    StoreKind kind;
    const char* error;  // empty: accepted
  } cases[] = {
      {"", "postgresql://u:secret@db/site", StoreKind::Memory, ""},
      {"memory", "", StoreKind::Memory, ""},
      {"postgres", "postgresql://u:secret@db/site", StoreKind::Postgres, ""},
      {"postgres", "", StoreKind::Postgres,
       "VEMRA_POSTGRES_URL must be set when VEMRA_STORE is postgres"},
      {"Postgres", "host=db", StoreKind::Memory, "VEMRA_STORE must be memory or postgres"},
      {"sqlite", "", StoreKind::Memory, "VEMRA_STORE must be memory or postgres"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.store) + " / " + c.url);
    // Each row sets both variables, and an empty value counts as unset, so nothing has to be
    // cleared between rows.
    setenv("VEMRA_STORE", c.store, 1);
    setenv("VEMRA_POSTGRES_URL", c.url, 1);
    const auto loaded = loadConfig();
    if (*c.error != '\0') {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().message, c.error);
      // The URL may hold a password: no error quotes it.
      EXPECT_EQ(loaded.error().message.find("secret"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->store, c.kind);
    EXPECT_EQ(loaded->postgresUrl, c.url);
  }
}

// Three accounts, one entry: the empty password and the unset one give no entry at all, so an
// account can't end up with an empty password. The key is the lower case account name, and the
// spaces in the value belong to the password.
TEST_F(ConfigTest, DemoPasswordsLeaveOutUnsetAndEmptyOnes) {
  setenv("VEMRA_DEMO_PASSWORD_ZADU", " pass word ", 1);
  setenv("VEMRA_DEMO_PASSWORD_TUX", "", 1);
  const auto passwords = loadDemoPasswords();
  ASSERT_EQ(passwords.size(), 1u);
  EXPECT_EQ(passwords.at("zadu"), " pass word ");
}

}  // namespace
}  // namespace vemra
