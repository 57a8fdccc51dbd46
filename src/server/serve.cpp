// The start-up sequence, then serving, on VEMRA_HTTP_ADDR or on the socket a service manager
// passes (socket activation), which queues connections while one process hands over to the
// next. A termination signal (SIGTERM, or SIGINT from a terminal)
// stops the server gracefully: it stops accepting, answers the requests in flight for up to 10 s
// and exits with status 0. Every accepted edit is already written when it is answered (the
// memory store answers after its file write, the database store after its commit), so once the
// last request is answered nothing is left to write.

#include "server/serve.hpp"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "auth/demo_auth.hpp"
#include "auth/postgres_sessions.hpp"
#include "auth/sso_verifier.hpp"
#include "base/log.hpp"
#include "config/config_warnings.hpp"
#include "config/service_socket.hpp"
#include "content/seed.hpp"
#include "http/asset_tree.hpp"
#include "http/embedded_files.hpp"
#include "http/http_server.hpp"
#include "metrics/build_info.hpp"
#include "metrics/connection_metrics.hpp"
#include "metrics/metrics_endpoint.hpp"
#include "metrics/process_metrics.hpp"
#include "metrics/store_metrics.hpp"
#include "server/build_version.hpp"
#include "store/media_database.hpp"
#include "store/media_store.hpp"
#include "store/memory_store.hpp"
#include "store/postgres_store.hpp"
#include "web/app.hpp"
#include "web/content_cache.hpp"
#include "web/request_metrics.hpp"

namespace vemra::server {
namespace {

// How long a stopping server waits for the requests in flight: beyond a slow edit's file write
// or transaction, within what a service manager waits before it kills.
constexpr std::chrono::seconds kStopGrace{10};
// The images an instance of the postgres store keeps at hand after serving them.
constexpr std::size_t kMediaCacheBytes = 64 * 1024 * 1024;

[[noreturn]] void fatal(std::string_view message) {
  logLine(message);
  std::exit(1);
}

// The store and where its articles came from, for the profile line.
// A memory store also keeps what its content file is behind by (the journal's tail), to be
// written when the server stops.
struct OpenedStore {
  std::shared_ptr<store::ContentStore> store;
  std::string origin;
  std::shared_ptr<store::MemoryStore> memory;
};

// "<count> [seeded ]article(s)<where>", counting the store's first state.
std::string describeOrigin(const store::ContentStore& store, bool seeded, std::string_view where) {
  const std::size_t count = store.snapshot()->items().size();
  return std::to_string(count) + (seeded ? " seeded" : "") +
         (count == 1 ? " article" : " articles") + std::string(where);
}

// The store VEMRA_STORE names. The database's URL is read only for the postgres store, and only
// its host, port and database are logged. An error of the memory store concerns its content
// file, which the line then names.
OpenedStore openStore(const config::Config& config, std::vector<content::Content> seed,
                      metrics::StoreMetrics* metrics) {
  if (config.store == config::StoreKind::Memory) {
    const bool fromFile =
        !config.contentFile.empty() && std::filesystem::exists(config.contentFile);
    auto store = store::openMemoryStore(std::move(seed), config.contentFile, metrics);
    if (!store && config.contentFile.empty()) fatal(store.error().message);
    if (!store) fatal("content file " + config.contentFile + ": " + store.error().message);
    if (fromFile) {
      return {*store, describeOrigin(**store, false, " from content file " + config.contentFile),
              *store};
    }
    const std::string kept =
        config.contentFile.empty() ? "" : ", now in content file " + config.contentFile;
    return {*store, describeOrigin(**store, true, kept), *store};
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
  return {*store, describeOrigin(**store, false, " from database " + *where), nullptr};
}

// Where the articles' images are kept: in the database with the postgres store; in files of the
// configured folder, or beside the content file; in memory without either.
std::shared_ptr<store::MediaStore> openMedia(const config::Config& config) {
  if (config.store == config::StoreKind::Postgres) {
    return store::mediaInDatabase(config.postgresUrl, kMediaCacheBytes);
  }
  const std::string folder = !config.mediaDir.empty()      ? config.mediaDir
                             : !config.contentFile.empty() ? config.contentFile + ".media"
                                                           : std::string();
  if (folder.empty()) return store::mediaInMemory(config.mediaMemoryBytes);
  auto media = store::openMediaFolder(realFileSystem(), folder);
  if (!media) fatal("media folder " + folder + ": " + media.error().message);
  return std::move(*media);
}

// The line that says who may edit and where the articles came from.
std::string profileLine(const config::Config& config, const std::string& origin) {
  if (config.profile != "demo") {
    return "VEMRA profile: " + config.profile +
           " (SSO identity required; PostgreSQL URL configured: " +
           (config.postgresUrl.empty() ? "false" : "true") + "; " + origin + ")";
  }
  if (config.store == config::StoreKind::Postgres) {
    return "VEMRA profile: demo (postgres, sessions shared by every instance, " + origin + ")";
  }
  return "VEMRA profile: demo (in-memory, " + origin + ")";
}

// The termination signals, blocked in every thread (so called before any thread starts) and
// taken by one thread of their own with sigwait.
sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

}  // namespace

int serve(const config::Config& config) {
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Counted only when a metrics listener can show them.
  const bool metricsOn = !config.metricsAddr.empty();
  metrics::ConnectionMetrics connectionMetrics;
  web::RequestMetrics requestMetrics(web::App::routePatterns());
  metrics::StoreMetrics storeMetrics;
  storeMetrics.setKind(config.store == config::StoreKind::Postgres ? "postgres" : "memory");

  // The store, and the encoded-answer cache over its snapshots.
  const auto [store, origin, memoryStore] =
      openStore(config, content::seedCatalogue(), metricsOn ? &storeMetrics : nullptr);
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
    }
  }
  logLine(profileLine(config, origin));
  for (const std::string& warning : config::configWarnings(config)) logLine(warning);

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
                                   .metrics = metricsOn ? &requestMetrics : nullptr,
                                   .media = openMedia(config),
                                   .mediaMaxBytes = config.mediaMaxBytes},
                     config.allowedOrigins);

  // A socket from the service manager replaces VEMRA_HTTP_ADDR: it stays open across restarts.
  const auto passed = config::serviceManagerSocket();
  if (!passed) fatal(passed.error().message);
  http::Server server(http::ServerOptions{.address = config.httpAddr,
                                          .listeningSocket = passed->value_or(-1),
                                          .idleTimeout = config.httpIdleTimeout,
                                          .memoryBudget = config.httpMemoryBudget,
                                          .observer = metricsOn ? &connectionMetrics : nullptr},
                      app);
  if (!*passed) logLine("VEMRA listening on " + config.httpAddr);
  if (auto listening = server.listen(); !listening) fatal(listening.error().message);
  if (*passed) {
    logLine("VEMRA listening on the service manager's socket, port " +
            std::to_string(server.port()));
  }

  // The metrics listener: one thread of its own, so that a slow scrape never holds up a request.
  const auto& built = buildVersion();
  const metrics::BuildInfo buildInfo(std::string(built.version), std::string(built.date),
                                     std::string(built.compiler));
  const metrics::ProcessMetrics processMetrics;
  const metrics::MetricsEndpoint metricsEndpoint(
      {&buildInfo, &processMetrics, &connectionMetrics, &requestMetrics, &storeMetrics});
  // It reads no bodies: no threads for them.
  http::Server metricsServer(
      http::ServerOptions{.address = config.metricsAddr, .threads = 1, .bodyHandlerThreads = 0},
      metricsEndpoint);
  if (metricsOn) {
    logLine("VEMRA metrics listening on " + config.metricsAddr);
    if (auto listening = metricsServer.listen(); !listening) fatal(listening.error().message);
    std::thread([&metricsServer] {
      // It returns without an error only once stopped, as the process ends.
      if (auto served = metricsServer.run(); !served) fatal(served.error().message);
    }).detach();
  }
  std::thread([&server, signals] {
    int taken = 0;
    sigwait(&signals, &taken);
    logLine("VEMRA stopping: answering the requests in flight");
    server.drain(kStopGrace);
  }).detach();

  if (auto served = server.run(); !served) fatal(served.error().message);
  if (memoryStore) {
    if (auto written = memoryStore->writeContentFile(); !written) {
      fatal("VEMRA content file not rewritten: " + written.error().message);
    }
  }
  logLine("VEMRA stopped");
  std::exit(0);
}

}  // namespace vemra::server
