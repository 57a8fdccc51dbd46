#include "config/config.hpp"

#include <cstdlib>

namespace vemra {
namespace {

std::string get(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

}  // namespace

Config Load() {
  Config c;
  c.HTTPAddr = get("VEMRA_HTTP_ADDR", ":8080");
  c.Profile = get("VEMRA_PROFILE", "demo");
  c.ContentFile = get("VEMRA_CONTENT_FILE", "");
  c.PostgresURL = get("VEMRA_POSTGRES_URL", "");
  c.AllowedOrigins = get("VEMRA_ALLOWED_ORIGINS", "http://localhost:5173");
  c.SSOHeader = get("VEMRA_SSO_HEADER", "X-SSO-Token");
  c.SSOToken = get("VEMRA_SSO_TOKEN", "");
  c.SSOCookie = get("VEMRA_SSO_COOKIE", "");
  c.MetricsAddr = get("VEMRA_METRICS_ADDR", "");
  c.PublicURL = get("VEMRA_PUBLIC_URL", "");
  return c;
}

std::map<std::string, std::string> LoadDemoPasswords() {
  std::map<std::string, std::string> passwords;
  for (const auto& [user, variable] : {std::pair{"zadu", "VEMRA_DEMO_PASSWORD_ZADU"},
                                       std::pair{"tux", "VEMRA_DEMO_PASSWORD_TUX"},
                                       std::pair{"gopher", "VEMRA_DEMO_PASSWORD_GOPHER"}}) {
    std::string password = get(variable, "");
    if (!password.empty()) passwords.emplace(user, std::move(password));
  }
  return passwords;
}

}  // namespace vemra
