#pragma once
// The configuration, read once from the environment. A variable set to the empty text counts as
// unset; values are taken byte for byte.

#include <map>
#include <string>

namespace vemra {

struct Config {
  std::string HTTPAddr;        // VEMRA_HTTP_ADDR, ":8080"
  std::string Profile;         // VEMRA_PROFILE, "demo"
  std::string ContentFile;     // VEMRA_CONTENT_FILE, empty: not persisted
  std::string PostgresURL;     // VEMRA_POSTGRES_URL, only whether it is empty matters
  std::string AllowedOrigins;  // VEMRA_ALLOWED_ORIGINS, "http://localhost:5173"
  std::string SSOHeader;       // VEMRA_SSO_HEADER, "X-SSO-Token"
  std::string SSOToken;        // VEMRA_SSO_TOKEN, empty: single sign-on authenticates nobody
  std::string SSOCookie;       // VEMRA_SSO_COOKIE, empty: no cookie is read
  std::string MetricsAddr;     // VEMRA_METRICS_ADDR, empty: no metrics listener
  std::string PublicURL;       // VEMRA_PUBLIC_URL, empty: links use the request's Host
};

Config Load();

// The demo accounts' passwords, user name to password, from VEMRA_DEMO_PASSWORD_ZADU,
// VEMRA_DEMO_PASSWORD_TUX and VEMRA_DEMO_PASSWORD_GOPHER; unset or empty ones are left out.
std::map<std::string, std::string> LoadDemoPasswords();

}  // namespace vemra
