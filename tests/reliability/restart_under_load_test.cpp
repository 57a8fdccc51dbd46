// A restart of the only instance is invisible to readers: behind the kit's nginx site, with the
// listening socket held apart from the server as systemd's socket unit holds it, readers keep
// reading while the server is stopped with SIGTERM and started again, several times, and not one
// read fails.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "support/http_client.hpp"
#include "support/layers.hpp"
#include "support/process.hpp"

namespace vemra::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNginx = "/usr/sbin/nginx";
const fs::path kSource = fs::path(__FILE__).parent_path() / "../..";

std::string readText(const fs::path& file) {
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  return text.str();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Starts argv with exactly env, standard error into `log`, and `passed` (when not -1) as
// descriptor 3.
pid_t spawn(std::vector<std::string> argv, std::map<std::string, std::string> env,
            const fs::path& log, int passed = -1) {
  ChildEnvironment envp(std::move(env));
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (passed >= 0) posix_spawn_file_actions_adddup2(&actions, passed, 3);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.get()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The status of one GET sent to the unix socket at `path` on a connection of its own; 0 when
// the exchange failed.
int get(const fs::path& path, const std::string& target) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  timeval limit{.tv_sec = 30, .tv_usec = 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: backlog.example.org\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      char chunk[16384];
      for (ssize_t n; (n = recv(fd, chunk, sizeof chunk, 0)) > 0;) {
        reply.append(chunk, static_cast<std::size_t>(n));
      }
    }
  }
  close(fd);
  return reply.starts_with("HTTP/1.1 ") ? std::atoi(reply.c_str() + 9) : 0;
}

class RestartUnderLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(serverBinary().empty()) << "VEMRA_SERVER_BIN is not set";
    ASSERT_TRUE(fs::exists(kNginx)) << "nginx is not installed (scripts/bootstrap --test)";
    dir = fs::temp_directory_path() / ("vemra-restart-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // nginx's workers run as another user when it is started by root.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    // The socket systemd's socket unit would hold, away from descriptor 3 so that passing it
    // there really duplicates it.
    const int made = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(bind(made, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(made, 4096), 0);
    getsockname(made, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    listening = fcntl(made, F_DUPFD_CLOEXEC, 100);
    close(made);
    ASSERT_NO_FATAL_FAILURE(startNginx());
  }
  void TearDown() override {
    if (server > 0) ::kill(server, SIGKILL), waitpid(server, nullptr, 0);
    if (nginx > 0) ::kill(nginx, SIGTERM), waitpid(nginx, nullptr, 0);
    if (listening >= 0) close(listening);
    fs::remove_all(dir);
  }

  // The kit's site, its TLS listener made plain and its files and addresses moved into the
  // folder; the sign-in gateway a stand-in that signs nobody in, so readers take the anonymous
  // path to the server.
  void startNginx() {
    std::string site = readText(kSource / "deploy/nginx/vemra-server.conf");
    ASSERT_NE(site.find("server 127.0.0.1:8080;"), std::string::npos);
    const auto replace = [&site](const std::string& from, const std::string& to) {
      site = std::regex_replace(site, std::regex(from), to);
    };
    replace("server 127\\.0\\.0\\.1:8080;", "server 127.0.0.1:" + std::to_string(port) + ";");
    replace("server 127\\.0\\.0\\.1:4180;", "server unix:" + (dir / "gateway.sock").string() + ";");
    replace("listen 80;", "listen unix:" + (dir / "http.sock").string() + ";");
    replace("listen 443 ssl http2;", "listen unix:" + (dir / "site.sock").string() + ";");
    replace("\\n *listen \\[::\\][^\\n]*", "");
    replace("\\n *ssl_[^\\n]*", "");
    replace("/etc/nginx/vemra/", dir.string() + "/");
    std::ofstream(dir / "site.conf") << site;
    std::ofstream(dir / "sso-token.conf")
        << std::regex_replace(readText(kSource / "deploy/nginx/sso-token.conf.example"),
                              std::regex("REPLACE-WITH-THE-SHARED-TOKEN"), "restart-test-token");
    std::ofstream(dir / "nginx.conf")
        << "pid " << (dir / "nginx.pid").string() << ";\nerror_log " << (dir / "error.log").string()
        << ";\ndaemon off;\nevents {}\nhttp {\n  access_log off;\n"
        << "  include " << (dir / "site.conf").string()
        << ";\n  server {\n    listen unix:" << (dir / "gateway.sock").string()
        << ";\n    location = /check { return 401; }\n  }\n}\n";
    nginx = spawn({kNginx, "-p", dir.string(), "-e", (dir / "error.log").string(), "-c",
                   (dir / "nginx.conf").string()},
                  {}, dir / "nginx.log");
    ASSERT_GT(nginx, 0);
    for (int i = 0; i < 200 && !fs::exists(dir / "site.sock"); ++i) usleep(25'000);
    ASSERT_TRUE(fs::exists(dir / "site.sock")) << readText(dir / "error.log");
  }

  // The server on the held socket, as systemd starts it: LISTEN_PID is the server's own pid.
  void startServer() {
    server = spawn({"/bin/sh", "-c", "LISTEN_PID=$$ exec \"$0\"", serverBinary()},
                   {{"LISTEN_FDS", "1"}, {"VEMRA_CONTENT_FILE", (dir / "content.json").string()}},
                   dir / "server.log", listening);
    ASSERT_GT(server, 0);
  }

  // SIGTERM, then the status the server ended with.
  int stopServer() {
    ::kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);
    server = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
  std::uint16_t port = 0;
  int listening = -1;
  pid_t nginx = -1;
  pid_t server = -1;
};

TEST_F(RestartUnderLoad, NoReadFailsWhileTheOnlyInstanceRestarts) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  for (int i = 0; i < 400 && get(dir / "site.sock", "/health") != 200; ++i) usleep(25'000);
  ASSERT_EQ(get(dir / "site.sock", "/health"), 200) << readText(dir / "server.log");

  const std::vector<std::string> reads{"/api/content?limit=3", "/content/built-with-ai", "/",
                                       "/api/content/built-with-ai", "/feed.xml"};
  std::atomic<bool> done{false};
  std::atomic<int> answered{0};
  std::mutex failuresLock;
  std::vector<std::string> failures;
  std::vector<std::thread> readers;
  for (int r = 0; r < 6; ++r) {
    readers.emplace_back([&, r] {
      for (std::size_t i = static_cast<std::size_t>(r); !done.load(); ++i) {
        const std::string& target = reads[i % reads.size()];
        const int status = get(dir / "site.sock", target);
        if (status == 200) {
          answered.fetch_add(1);
        } else {
          const std::lock_guard lock(failuresLock);
          failures.push_back(target + " answered " + std::to_string(status));
        }
      }
    });
  }

  std::vector<int> duringRestart;
  for (int restart = 0; restart < 3; ++restart) {
    usleep(300'000);
    EXPECT_EQ(stopServer(), 0) << readText(dir / "server.log");
    // The old process has ended: what is answered from now on, the new one answered. Until it
    // does, the readers' requests wait in the socket's queue.
    const int before = answered.load();
    ASSERT_NO_FATAL_FAILURE(startServer());
    // It takes the signal once it listens.
    const auto listening = [this] {
      return occurrences(readText(dir / "server.log"), "VEMRA listening");
    };
    for (int i = 0; i < 3000 && listening() < static_cast<std::size_t>(restart) + 2; ++i) {
      usleep(10'000);
    }
    for (int i = 0; i < 3000 && answered.load() == before; ++i) usleep(10'000);
    duringRestart.push_back(answered.load() - before);
  }
  // The last process keeps answering.
  const int settled = answered.load();
  for (int i = 0; i < 3000 && answered.load() == settled; ++i) usleep(10'000);
  done = true;
  for (auto& reader : readers) reader.join();

  EXPECT_TRUE(failures.empty()) << failures.size() << " failed reads, the first: "
                                << (failures.empty() ? "" : failures.front()) << "\n"
                                << readText(dir / "error.log");
  for (const int n : duringRestart) EXPECT_GT(n, 0);
  EXPECT_GT(answered.load(), settled);
  EXPECT_EQ(occurrences(readText(dir / "server.log"), "VEMRA stopped"), 3u);
}

}  // namespace
}  // namespace vemra::testing
