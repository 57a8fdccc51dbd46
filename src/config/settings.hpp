#pragma once
// The settings table: every environment variable the server reads, with its default and one line
// saying what it does. The configuration reads its values through it and --help prints it, so
// the two cannot drift apart. A new setting is one more row.

#include <array>
#include <string>
#include <string_view>

namespace vemra::config {

struct Setting {
  std::string_view name;
  std::string_view fallback;  // the value when unset or empty; empty: none
  std::string_view help;
};

inline constexpr std::array kSettings{
    Setting{"VEMRA_HTTP_ADDR", ":8080",
            "listen address, host:port; an empty host means every local address"},
    Setting{"VEMRA_PROFILE", "demo", "exactly \"demo\" enables the demo accounts"},
    Setting{"VEMRA_STORE", "memory",
            "where the articles live: memory (mirrored to the content file) or postgres"},
    Setting{"VEMRA_CONTENT_FILE", "",
            "the content file; empty keeps the memory store in memory only"},
    Setting{"VEMRA_POSTGRES_URL", "", "the postgres store's database, a libpq URI or key/value"},
    Setting{"VEMRA_ALLOWED_ORIGINS", "http://localhost:5173",
            "sent as Access-Control-Allow-Origin; origins whose cookie writes are taken"},
    Setting{"VEMRA_SSO_HEADER", "X-SSO-Token", "request header carrying the single-sign-on token"},
    Setting{"VEMRA_SSO_TOKEN", "", "the shared single-sign-on token; empty signs nobody in"},
    Setting{"VEMRA_SSO_COOKIE", "", "cookie carrying the single-sign-on token; empty reads none"},
    Setting{"VEMRA_SSO_USER_HEADER", "",
            "request header naming the signed-in person behind a verified token; empty: sso-owner"},
    Setting{"VEMRA_SSO_LOGIN_URL", "",
            "the proxy's sign-in page, linked for anonymous visitors; empty: no link"},
    Setting{"VEMRA_EDITORS", "",
            "comma-separated user names who may change, delete and restore any article"},
    Setting{"VEMRA_DRAFTS", "private",
            "private: unpublished articles only for their author and editors; public: for all"},
    Setting{"VEMRA_PUBLIC_URL", "", "the site's public address for absolute links"},
    Setting{"VEMRA_DEMO_PASSWORD_ZADU", "", "password of the demo account zadu"},
    Setting{"VEMRA_DEMO_PASSWORD_TUX", "", "password of the demo account tux"},
    Setting{"VEMRA_DEMO_PASSWORD_GOPHER", "", "password of the demo account gopher"},
    Setting{"VEMRA_SESSION_HOURS", "24", "hours a demo session lasts after its sign-in"},
    Setting{"VEMRA_METRICS_ADDR", "", "address of the metrics listener, host:port; empty: off"},
    Setting{"VEMRA_HTTP_MEMORY_MIB", "256", "MiB request bodies and unsent replies may hold"},
    Setting{"VEMRA_MEDIA_DIR", "",
            "folder of the memory store's images; empty: beside the content file"},
    Setting{"VEMRA_MEDIA_MAX_MIB", "10", "MiB an uploaded image may be"},
    Setting{"VEMRA_MEDIA_MEMORY_MIB", "64", "MiB of images kept without a content file"},
    Setting{"VEMRA_HTTP_IDLE_SECONDS", "120",
            "seconds a kept-alive connection may wait for its next request"},
};

// The setting's value from the environment, or its default when unset or empty. A name outside
// the table is a programming error and has no value.
std::string settingValue(std::string_view name);

// One line per setting: name, default and what it does, aligned in columns.
std::string settingsHelp();

}  // namespace vemra::config
