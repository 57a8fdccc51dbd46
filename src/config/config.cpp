/*
 * Builds a Config from the environment through settingValue, which supplies the defaults, and
 * checks values on the way. The helpers each read or check one kind of value and return an error
 * that names the variable; loadConfig hands the first such error on and stops. A caller therefore
 * gets either a complete Config or one message, not a partly filled result. The demo passwords are
 * read separately and have no error to report.
 */
#include "config/config.hpp"

#include <charconv>
#include <string_view>

#include "base/text.hpp"
#include "base/user_name.hpp"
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
    // The unsigned byte matters where char is signed: without it, bytes from 0x80 up would be
    // negative and count as control bytes. A tab (0x09) is refused as well.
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
  // from_chars succeeds on "12x" and stops at the "x", so the end has to be checked too. Empty
  // text, a sign, a leading blank or a number too large for the type sets ec. "0" parses, and is
  // refused by the n == 0 test.
  if (ec != std::errc{} || end != text.data() + text.size() || n == 0 || n > kLargestNumber) {
    return fail(std::string(name) + " must be a whole number from 1 to " +
                std::to_string(kLargestNumber));
  }
  return n;
}

// A header field's name: one or more token bytes.
Status checkHeaderName(const char* name, std::string_view value) {
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  // An empty value passes, because the loop has no byte to refuse; that lets VEMRA_SSO_USER_HEADER
  // stay unset.
  for (const char c : value) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && kSymbols.find(c) == std::string_view::npos) {
      return fail(std::string(name) + " must be a header field name");
    }
  }
  return {};
}

// The browser follows this address from a link: only http(s) or a path on this site, so that
// no setting can make the link run a script.
Status checkLoginUrl(std::string_view url) {
  const bool path = url.starts_with('/') && !url.starts_with("//");
  if (url.empty() || path || url.starts_with("https://") || url.starts_with("http://")) return {};
  return fail("VEMRA_SSO_LOGIN_URL must start with http://, https:// or /");
}

Result<std::vector<std::string>> getEditors() {
  std::vector<std::string> editors;
  const std::string list = settingValue("VEMRA_EDITORS");
  for (const std::string_view name : text::listEntries(list)) {
    // One bad name fails the whole list instead of being skipped, so a typing slip cannot silently
    // leave an editor out.
    if (!validUserName(name)) {
      return fail(
          "VEMRA_EDITORS must list user names (letters, digits, \".\", \"_\", \"@\", "
          "\"-\"), separated by commas");
    }
    editors.emplace_back(name);
  }
  return editors;
}

Result<bool> getDraftsPublic() {
  const std::string drafts = settingValue("VEMRA_DRAFTS");
  // Matched exactly, so "Public" is an error. An unset variable does not reach the error, since
  // the table's default is "private".
  if (drafts == "private") return false;
  if (drafts == "public") return true;
  return fail("VEMRA_DRAFTS must be private or public");
}

Result<StoreKind> getStore() {
  const std::string name = settingValue("VEMRA_STORE");
  if (name == "memory") return StoreKind::Memory;
  if (name == "postgres") return StoreKind::Postgres;
  return fail("VEMRA_STORE must be memory or postgres");
}

}  // namespace

// With several bad settings only the first is reported, in the order of the checks below: a bad
// VEMRA_EDITORS hides a bad VEMRA_STORE until it is corrected. Values without a check here, such
// as VEMRA_PUBLIC_URL, are taken as they stand.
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
  c.mediaDir = settingValue("VEMRA_MEDIA_DIR");
  c.ssoUserHeader = settingValue("VEMRA_SSO_USER_HEADER");
  c.ssoLoginUrl = settingValue("VEMRA_SSO_LOGIN_URL");
  if (auto name = checkHeaderName("VEMRA_SSO_USER_HEADER", c.ssoUserHeader); !name) {
    return std::unexpected(name.error());
  }
  if (auto url = checkLoginUrl(c.ssoLoginUrl); !url) return std::unexpected(url.error());
  auto editors = getEditors();
  if (!editors) return std::unexpected(editors.error());
  c.editors = std::move(*editors);
  const auto draftsPublic = getDraftsPublic();
  if (!draftsPublic) return std::unexpected(draftsPublic.error());
  c.draftsPublic = *draftsPublic;
  for (const auto& [name, value] : {std::pair{"VEMRA_ALLOWED_ORIGINS", &c.allowedOrigins},
                                    std::pair{"VEMRA_SSO_HEADER", &c.ssoHeader}}) {
    if (auto clean = checkHeaderValue(name, *value); !clean) return std::unexpected(clean.error());
  }
  // Each pair joins a variable to the address of its field in c, so the loop writes the result
  // straight into the Config. The shift by 20 turns MiB into bytes: 10 becomes 10,485,760.
  for (const auto& [name, bytes] : {std::pair{"VEMRA_HTTP_MEMORY_MIB", &c.httpMemoryBudget},
                                    std::pair{"VEMRA_MEDIA_MAX_MIB", &c.mediaMaxBytes},
                                    std::pair{"VEMRA_MEDIA_MEMORY_MIB", &c.mediaMemoryBytes}}) {
    const auto mebibytes = getNumber(name);
    if (!mebibytes) return std::unexpected(mebibytes.error());
    *bytes = static_cast<std::size_t>(*mebibytes) << 20;
  }
  const auto idle = getNumber("VEMRA_HTTP_IDLE_SECONDS");
  if (!idle) return std::unexpected(idle.error());
  c.httpIdleTimeout = std::chrono::seconds(*idle);
  const auto hours = getNumber("VEMRA_SESSION_HOURS");
  if (!hours) return std::unexpected(hours.error());
  c.sessionLifetime = std::chrono::hours(*hours);
  const auto store = getStore();
  if (!store) return std::unexpected(store.error());
  c.store = *store;
  // This check needs both the store and the address, so it comes after both are read. An address
  // set alongside the memory store is no error.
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
    // An account without a password gets no entry, rather than one with an empty password that an
    // empty input could match.
    if (!password.empty()) passwords.emplace(user, std::move(password));
  }
  return passwords;
}

}  // namespace vemra::config
