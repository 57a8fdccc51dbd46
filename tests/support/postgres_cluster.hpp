#pragma once
// A throwaway PostgreSQL cluster for tests: initdb into a temporary folder, the server on a
// private port and socket folder (no TCP listener), as the `postgres` system user when the tests
// run as root, since the server refuses to run as root. Stopped and removed by the destructor,
// so a failing test leaves nothing behind; it can be stopped and started again mid-test.
// Header-only; for tests.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pg/postgres_connection.hpp"
#include "pg/postgres_schema.hpp"
#include "support/layers.hpp"

extern char** environ;

namespace vemra::testing {

inline constexpr const char* kPostgresBin = "/usr/lib/postgresql/15/bin/";

class PostgresCluster {
 public:
  PostgresCluster() {
    char folder[] = "/tmp/vemra-pg-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    if (geteuid() == 0) {
      const passwd* pw = getpwnam("postgres");
      if (pw == nullptr || chown(folder, pw->pw_uid, pw->pw_gid) != 0) return;
      asPostgres_ = true;
    }
    port_ = freePort();
    if (run({std::string(kPostgresBin) + "initdb", "-D", dataDir(), "-U", "postgres", "-A", "trust",
             "-E", "UTF8", "--no-locale", "--no-sync"}) != 0) {
      return;
    }
    ready_ = start();
  }
  ~PostgresCluster() {
    if (folder_.empty()) return;
    stop("immediate");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // Whether initdb and the first start succeeded; the server's log is in logPath().
  bool ready() const { return ready_; }
  std::string logPath() const { return folder_ + "/server.log"; }

  bool start() {
    const std::string options =
        "-k " + folder_ + " -p " + std::to_string(port_) + " -c listen_addresses='' -c fsync=off";
    return run({std::string(kPostgresBin) + "pg_ctl", "start", "-w", "-t", "30", "-D", dataDir(),
                "-l", logPath(), "-o", options}) == 0;
  }
  // mode: "fast" (disconnects clients, clean shut-down) or "immediate" (as after a crash).
  bool stop(const std::string& mode = "fast") {
    return run({std::string(kPostgresBin) + "pg_ctl", "stop", "-w", "-D", dataDir(), "-m", mode}) ==
           0;
  }

  // A key/value connection string for one database of this cluster.
  std::string url(const std::string& database = "postgres") const {
    return "host=" + folder_ + " port=" + std::to_string(port_) +
           " user=postgres dbname=" + database;
  }

  // The server's processes: the postmaster first, then every process it started.
  std::vector<pid_t> serverPids() const {
    std::ifstream pidFile(dataDir() + "/postmaster.pid");
    pid_t postmaster = 0;
    if (!(pidFile >> postmaster) || postmaster <= 0) return {};
    std::vector<pid_t> pids{postmaster};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // "pid (name) state ppid ...": the name may hold blanks, so read after its parenthesis.
      const auto close = line.rfind(") ");
      pid_t parent = 0;
      char state = 0;
      if (close == std::string::npos ||
          std::sscanf(line.c_str() + close + 2, "%c %d", &state, &parent) != 2) {
        continue;
      }
      if (parent == postmaster) pids.push_back(std::stoi(entry.path().filename().string()));
    }
    return pids;
  }

  // A new, empty database; its connection string, or empty when it could not be made.
  std::string freshDatabase() {
    static std::atomic<int> counter{0};
    const std::string name = "test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    auto admin = pg::Connection::open(url());
    // A database name cannot be a query parameter; this one is made here from digits.
    if (!admin || !admin->execute(("CREATE DATABASE " + name).c_str())) return {};
    return url(name);
  }

 private:
  std::string dataDir() const { return folder_ + "/data"; }

  static int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 55432;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port = ntohs(a.sin_port);
    }
    if (fd >= 0) close(fd);
    return port;
  }

  // Runs a server tool, as the postgres user when we are root; its output goes to tools.log.
  int run(std::vector<std::string> argv) {
    if (asPostgres_) argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = folder_ + "/tools.log";
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string folder_;
  int port_ = 0;
  bool asPostgres_ = false;
  bool ready_ = false;
};

// The cluster's server stopped (SIGSTOP) while this lives and continued at its end: a database
// that keeps its connections, and whose socket still takes new ones, but answers nothing, as a
// stalled machine does.
class StalledServer {
 public:
  explicit StalledServer(const PostgresCluster& cluster) : pids_(cluster.serverPids()) {
    if (pids_.empty()) return;
    // The postmaster first, so that it starts no process that the list would miss.
    ::kill(pids_.front(), SIGSTOP);
    pids_ = cluster.serverPids();
    for (const pid_t pid : pids_) ::kill(pid, SIGSTOP);
  }
  ~StalledServer() {
    for (const pid_t pid : pids_) ::kill(pid, SIGCONT);
  }
  StalledServer(const StalledServer&) = delete;
  StalledServer& operator=(const StalledServer&) = delete;

  bool stalled() const { return !pids_.empty(); }

 private:
  std::vector<pid_t> pids_;
};

// One cluster for all the tests of an executable, started on first use and removed at exit.
inline PostgresCluster& sharedCluster() {
  static PostgresCluster cluster;
  return cluster;
}

// A test on a database of its own in the shared cluster.
class FreshDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sharedCluster().ready()) << "see " << sharedCluster().logPath();
    url = sharedCluster().freshDatabase();
    ASSERT_FALSE(url.empty());
  }
  pg::Connection connect() {
    auto conn = pg::Connection::open(url);
    EXPECT_TRUE(conn) << conn.error().message;
    return std::move(*conn);
  }
  // The one value of a one-row query, or "<no row>".
  std::string scalar(pg::Connection& conn, const char* sql) {
    auto rows = conn.query(sql);
    if (!rows || rows->count() != 1) return "<no row>";
    return std::string(rows->text(0, 0));
  }
  std::string url;
};

// The same, with the store's schema in place.
class MigratedDatabase : public FreshDatabase {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FreshDatabase::SetUp());
    auto conn = connect();
    ASSERT_TRUE(pg::migrate(conn));
  }
};

}  // namespace vemra::testing
