#include "config/config.hpp"

#include <charconv>
#include <string_view>

#include "config/settings.hpp"

namespace vemra::config {
namespace {

// The most a number variable may say: far beyond any sensible setting, small enough that no
// conversion to bytes or a duration can overflow.
constexpr unsigned long long kLargestNumber = 1'000'000;

// A value sent in header fields: a CR or LF in it would end the field and start another.
Status checkHeaderValue(const char* name, std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x20 || byte == 0x7f) {
      return fail(std::string(name) + " holds a control byte at position " + std::to_string(i) +
                  "; a value sent in header fields may hold none");
    }
  }
  return {};
}

// A whole number from 1 to kLargestNumber; unset, the setting's default.
Result<unsigned long long> getNumber(const char* name) {
  const std::string text = settingValue(name);
  unsigned long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc{} || end != text.data() + text.size() || n == 0 || n > kLargestNumber) {
    return fail(std::string(name) + " must be a whole number from 1 to " +
                std::to_string(kLargestNumber));
  }
  return n;
}

Result<StoreKind> getStore() {
  const std::string name = settingValue("VEMRA_STORE");
  if (name == "memory") return StoreKind::Memory;
  if (name == "postgres") return StoreKind::Postgres;
  return fail("VEMRA_STORE must be memory or postgres");
}

}  // namespace

Result<Config> loadConfig() {
  Config c;
  c.httpAddr = settingValue("VEMRA_HTTP_ADDR");
  c.profile = settingValue("VEMRA_PROFILE");
  c.contentFile = settingValue("VEMRA_CONTENT_FILE");
  c.postgresUrl = settingValue("VEMRA_POSTGRES_URL");
  c.allowedOrigins = settingValue("VEMRA_ALLOWED_ORIGINS");
  c.ssoHeader = settingValue("VEMRA_SSO_HEADER");
  c.ssoToken = settingValue("VEMRA_SSO_TOKEN");
  c.ssoCookie = settingValue("VEMRA_SSO_COOKIE");
  c.metricsAddr = settingValue("VEMRA_METRICS_ADDR");
  c.publicUrl = settingValue("VEMRA_PUBLIC_URL");
  for (const auto& [name, value] : {std::pair{"VEMRA_ALLOWED_ORIGINS", &c.allowedOrigins},
                                    std::pair{"VEMRA_SSO_HEADER", &c.ssoHeader}}) {
    if (auto clean = checkHeaderValue(name, *value); !clean) return std::unexpected(clean.error());
  }
  const auto mebibytes = getNumber("VEMRA_HTTP_MEMORY_MIB");
  if (!mebibytes) return std::unexpected(mebibytes.error());
  c.httpMemoryBudget = static_cast<std::size_t>(*mebibytes) << 20;
  const auto idle = getNumber("VEMRA_HTTP_IDLE_SECONDS");
  if (!idle) return std::unexpected(idle.error());
  c.httpIdleTimeout = std::chrono::seconds(*idle);
  const auto hours = getNumber("VEMRA_SESSION_HOURS");
  if (!hours) return std::unexpected(hours.error());
  c.sessionLifetime = std::chrono::hours(*hours);
  const auto store = getStore();
  if (!store) return std::unexpected(store.error());
  c.store = *store;
  if (c.store == StoreKind::Postgres && c.postgresUrl.empty()) {
    return fail("VEMRA_POSTGRES_URL must be set when VEMRA_STORE is postgres");
  }
  return c;
}

std::map<std::string, std::string> loadDemoPasswords() {
  std::map<std::string, std::string> passwords;
  for (const auto& [user, variable] :
       {std::pair{"zadu", "VEMRA_DEMO_PASSWORD_ZADU"}, std::pair{"tux", "VEMRA_DEMO_PASSWORD_TUX"},
        std::pair{"gopher", "VEMRA_DEMO_PASSWORD_GOPHER"}}) {
    std::string password = settingValue(variable);
    if (!password.empty()) passwords.emplace(user, std::move(password));
  }
  return passwords;
}

}  // namespace vemra::config
