#pragma once
// The configuration, read once from the environment. A variable set to the empty text counts as
// unset; text values are taken byte for byte.

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace vemra::config {

// Where the articles live: this process's memory (mirrored to the content file), or a PostgreSQL
// database that several instances share.
enum class StoreKind { Memory, Postgres };

struct Config {
  std::string httpAddr;                 // VEMRA_HTTP_ADDR, ":8080"
  std::string profile;                  // VEMRA_PROFILE, "demo"
  std::string contentFile;              // VEMRA_CONTENT_FILE, empty: not persisted
  StoreKind store = StoreKind::Memory;  // VEMRA_STORE, "memory" or "postgres"
  // VEMRA_POSTGRES_URL: the database of the postgres store, a libpq URI or key/value string;
  // with the memory store only whether it is empty matters.
  std::string postgresUrl;
  std::string allowedOrigins;  // VEMRA_ALLOWED_ORIGINS, "http://localhost:5173"
  std::string ssoHeader;       // VEMRA_SSO_HEADER, "X-SSO-Token"
  std::string ssoToken;        // VEMRA_SSO_TOKEN, empty: single sign-on authenticates nobody
  std::string ssoCookie;       // VEMRA_SSO_COOKIE, empty: no cookie is read
  // VEMRA_SSO_USER_HEADER, empty: every verified single-sign-on request is the one person
  // "sso-owner"; otherwise the request header in which the proxy names the signed-in person.
  std::string ssoUserHeader;
  // VEMRA_SSO_LOGIN_URL, empty: no sign-in link; the proxy's sign-in page, an absolute http(s)
  // address or a path on this site.
  std::string ssoLoginUrl;
  // VEMRA_EDITORS, empty: nobody; the user names, comma-separated, who may change any article.
  std::vector<std::string> editors;
  // VEMRA_DRAFTS, "private": unpublished and scheduled articles are seen only by their author
  // and editors; "public": by everyone.
  bool draftsPublic = false;
  std::string metricsAddr;  // VEMRA_METRICS_ADDR, empty: no metrics listener
  std::string publicUrl;    // VEMRA_PUBLIC_URL, empty: links use the request's Host
  // VEMRA_HTTP_MEMORY_MIB, 256: request bodies plus unsent replies over all connections.
  std::size_t httpMemoryBudget = 256 * 1024 * 1024;
  // VEMRA_HTTP_IDLE_SECONDS, 120: how long a kept-alive connection may wait for its next request.
  std::chrono::seconds httpIdleTimeout{120};
  // VEMRA_MEDIA_DIR: the folder of the memory store's images; empty: beside the content file,
  // named after it with ".media" added, or in memory without a content file.
  std::string mediaDir;
  // VEMRA_MEDIA_MAX_MIB, 10: the largest image an upload may be.
  std::size_t mediaMaxBytes = 10 * 1024 * 1024;
  // VEMRA_MEDIA_MEMORY_MIB, 64: the images a memory store without files may hold.
  std::size_t mediaMemoryBytes = 64 * 1024 * 1024;
  // VEMRA_SESSION_HOURS, 24: how long a demo session lasts after its sign-in.
  std::chrono::hours sessionLifetime{24};
};

// Errors, each naming its variable: a value that goes into a reply's header fields
// (VEMRA_ALLOWED_ORIGINS, VEMRA_SSO_HEADER) holding a control byte, which would let the
// configuration write header fields of its own; a number that is not a whole number in range; a
// store other than "memory" or "postgres"; the postgres store without VEMRA_POSTGRES_URL; a user
// header that is no header name; a sign-in address that is neither http(s) nor a path; an
// editor's name that is no user name (validUserName); drafts other than "private" or "public".
Result<Config> loadConfig();

// The demo accounts' passwords, user name to password, from VEMRA_DEMO_PASSWORD_ZADU,
// VEMRA_DEMO_PASSWORD_TUX and VEMRA_DEMO_PASSWORD_GOPHER; unset or empty ones are left out.
std::map<std::string, std::string> loadDemoPasswords();

}  // namespace vemra::config
