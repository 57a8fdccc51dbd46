// The entry point: reads the configuration, builds every long-lived component in a fixed order,
// logs the profile and listening lines and serves until the server fails, with a second listener
// for metrics when one is configured. Any failure on the way is logged as one line and ends the
// process with status 1. No signal handling: a termination signal ends the process at once; the
// content file is only ever replaced whole, and the database store's updates are transactions.

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "auth/demo_auth.hpp"
#include "auth/postgres_sessions.hpp"
#include "auth/sso_verifier.hpp"
#include "base/log.hpp"
#include "config/config.hpp"
#include "content/seed.hpp"
#include "http/asset_tree.hpp"
#include "http/embedded_files.hpp"
#include "http/http_server.hpp"
#include "metrics/connection_metrics.hpp"
#include "metrics/metrics_endpoint.hpp"
#include "metrics/store_metrics.hpp"
#include "store/memory_store.hpp"
#include "store/postgres_store.hpp"
#include "web/app.hpp"
#include "web/content_cache.hpp"
#include "web/request_metrics.hpp"

namespace {

[[noreturn]] void fatal(std::string_view message) {
  vemra::logLine(message);
  std::exit(1);
}

// The store VEMRA_STORE names. The database's URL is read only for the postgres store, and only
// its host, port and database are logged.
std::shared_ptr<vemra::store::ContentStore> openStore(const vemra::config::Config& config,
                                                      std::vector<vemra::content::Content> seed,
                                                      vemra::metrics::StoreMetrics* metrics) {
  using namespace vemra;
  if (config.store == config::StoreKind::Memory) {
    auto store = store::openMemoryStore(std::move(seed), config.contentFile, metrics);
    if (!store) fatal(store.error().message);
    return *store;
  }
  const auto where = pg::describeTarget(config.postgresUrl);
  if (!where) fatal(where.error().message);
  logLine("VEMRA store: postgres (" + *where + ")");
  store::PostgresStoreOptions options;
  options.target = config.postgresUrl;
  options.metrics = metrics;
  if (metrics != nullptr) {
    options.follower.reachable = [metrics](bool up) { metrics->setDatabaseUp(up); };
  }
  auto store = openPostgresStore(std::move(seed), config.contentFile, std::move(options));
  if (!store) fatal(store.error().message);
  return *store;
}

}  // namespace

int main() {
  using namespace vemra;

  const auto loaded = config::loadConfig();
  if (!loaded) fatal(loaded.error().message);
  const config::Config& config = *loaded;
  // Counted only when a metrics listener can show them.
  const bool metricsOn = !config.metricsAddr.empty();
  metrics::ConnectionMetrics connectionMetrics;
  web::RequestMetrics requestMetrics(web::App::routePatterns());
  metrics::StoreMetrics storeMetrics;
  storeMetrics.setKind(config.store == config::StoreKind::Postgres ? "postgres" : "memory");

  std::vector<content::Content> seed = content::seedCatalogue();
  const std::size_t seeded = seed.size();
  // The store, and the encoded-answer cache over its snapshots.
  const auto store = openStore(config, std::move(seed), metricsOn ? &storeMetrics : nullptr);
  const auto answers = std::make_shared<const web::ContentCache>(*store);

  auto assets = http::AssetTree(http::embeddedFiles()).sub("web/dist");
  if (!assets) fatal(assets.error().message);

  auto sso =
      std::make_shared<auth::SSOTokenVerifier>(config.ssoHeader, config.ssoToken, config.ssoCookie);

  std::shared_ptr<auth::DemoAuth> demo;
  if (config.profile == "demo") {
    demo = std::make_shared<auth::DemoAuth>(
        config::loadDemoPasswords(), secureRandom, std::chrono::steady_clock::now,
        auth::SessionLimits{.lifetime = config.sessionLifetime});
    if (config.store == config::StoreKind::Postgres) {
      // A token issued by any instance opens its session on every one.
      demo->shareSessions(std::make_shared<auth::SharedSessions>(config.postgresUrl));
      logLine("VEMRA profile: demo (postgres, sessions shared by every instance)");
    } else {
      logLine("VEMRA profile: demo (in-memory, " + std::to_string(seeded) + " seeded articles)");
    }
  } else {
    logLine("VEMRA profile: " + config.profile +
            " (SSO identity required; PostgreSQL URL configured: " +
            (config.postgresUrl.empty() ? "false" : "true") + ")");
  }

  const web::App app(web::AppParts{.store = store,
                                   .answers = answers,
                                   .assets = std::move(*assets),
                                   .sso = sso,
                                   .demo = demo,
                                   .identityRules = {.userHeader = config.ssoUserHeader,
                                                     .editors = config.editors},
                                   .loginUrl = config.ssoLoginUrl,
                                   .draftsPublic = config.draftsPublic,
                                   .publicUrl = config.publicUrl,
                                   .metrics = metricsOn ? &requestMetrics : nullptr},
                     config.allowedOrigins);

  http::Server server(http::ServerOptions{.address = config.httpAddr,
                                          .idleTimeout = config.httpIdleTimeout,
                                          .memoryBudget = config.httpMemoryBudget,
                                          .observer = metricsOn ? &connectionMetrics : nullptr},
                      app);
  logLine("VEMRA listening on " + config.httpAddr);
  if (auto listening = server.listen(); !listening) fatal(listening.error().message);

  // The metrics listener: one thread of its own, so that a slow scrape never holds up a request.
  const metrics::MetricsEndpoint metricsEndpoint(
      {&connectionMetrics, &requestMetrics, &storeMetrics});
  // It reads no bodies: no threads for them.
  http::Server metricsServer(
      http::ServerOptions{.address = config.metricsAddr, .threads = 1, .bodyHandlerThreads = 0},
      metricsEndpoint);
  if (metricsOn) {
    logLine("VEMRA metrics listening on " + config.metricsAddr);
    if (auto listening = metricsServer.listen(); !listening) fatal(listening.error().message);
    std::thread([&metricsServer] {
      auto served = metricsServer.run();
      fatal(served ? std::string("metrics server stopped") : served.error().message);
    }).detach();
  }
  auto served = server.run();
  fatal(served ? std::string("server stopped") : served.error().message);
}
