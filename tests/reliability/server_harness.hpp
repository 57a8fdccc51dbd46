#pragma once
// The executable as a running server for the reliability tests: a free loopback port, an
// environment of the test's choosing, a sign-in helper, the whole log once it has ended; raw
// requests and misbehaving sockets; temporary directories that are removed afterwards.
// Header-only.

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

#include "store/memory_store.hpp"
#include "support/http_client.hpp"
#include "support/layers.hpp"
#include "support/process.hpp"
#include "support/server_start.hpp"

namespace vemra::testing {

namespace fs = std::filesystem;

// A fresh directory of its own, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vemra-rel-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a restart after a kill would find: the store opened from copies of the content file and
// its journal as they are now, made in the folder `copies` (emptied first), so that the files
// themselves stay as they are for the server that writes them. Null, with a failure recorded,
// when they do not load.
inline std::shared_ptr<store::MemoryStore> restartedFromCopies(const fs::path& file,
                                                               const fs::path& copies) {
  fs::remove_all(copies);
  fs::create_directories(copies);
  const fs::path copy = copies / file.filename();
  fs::copy_file(file, copy);
  const fs::path journal = file.string() + ".journal";
  if (fs::exists(journal)) fs::copy_file(journal, copy.string() + ".journal");
  auto store = store::openMemoryStore({}, copy.string());
  EXPECT_TRUE(store) << "the content file and its journal no longer load: "
                     << store.error().message;
  return store ? *store : nullptr;
}

// The number of header fields of a reply with this name, ignoring letter case.
inline std::size_t fieldCount(const HttpReply& reply, std::string_view name) {
  std::size_t n = 0;
  for (std::size_t pos = reply.head.find("\r\n"); pos != std::string::npos;) {
    const std::size_t start = pos + 2;
    pos = reply.head.find("\r\n", start);
    const std::string_view line =
        std::string_view(reply.head).substr(start, pos == std::string::npos ? pos : pos - start);
    if (line.size() > name.size() && line[name.size()] == ':' &&
        strncasecmp(line.data(), name.data(), name.size()) == 0) {
      ++n;
    }
  }
  return n;
}

// What a sanitizer, the C++ runtime or the server itself writes when it fails.
inline bool logShowsAFault(const std::string& log) {
  for (const char* sign : {"Sanitizer", "runtime error", "terminate called", "exception",
                           "connection failed", "accept loop ended"}) {
    if (log.find(sign) != std::string::npos) return true;
  }
  return false;
}

// A memory figure in KiB ("VmRSS:", "VmHWM:" of /proc/<pid>/status) of the newest server this
// test process started; none when no such server is running.
inline std::optional<long> serverMemoryKiB(std::string_view field) {
  std::optional<std::pair<unsigned long long, long>> newest;  // start time, pid
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string stat = readWhole(entry.path() / "stat");
    const std::size_t close = stat.rfind(") ");
    if (close == std::string::npos || stat.find("(vemra-server)") == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long ppid = 0;
    unsigned long long started = 0;
    fields >> field >> ppid;
    for (int i = 4; i < 22 && fields >> field; ++i) {
    }
    fields >> started;
    if (ppid == ::getpid() && (!newest || started > newest->first)) {
      newest.emplace(started, std::stol(entry.path().filename().string()));
    }
  }
  if (!newest) return std::nullopt;
  std::istringstream status(readWhole("/proc/" + std::to_string(newest->second) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  }
  return std::nullopt;
}

class RunningServer {
 public:
  // Starts `binary` (the server, or a wrapper that execs it) with env and the address of a free
  // port, and waits until /health answers.
  explicit RunningServer(std::map<std::string, std::string> env,
                         const std::string& binary = serverBinary()) {
    StartedServer started = startOnFreePorts(binary, std::move(env));
    process_ = std::move(started.process);
    port_ = started.ports.front();
    if (!started.listening) return;
    for (int i = 0; i < 250; ++i) {
      if (request(port_, "GET", "/health")) {
        ready_ = true;
        return;
      }
      usleep(20'000);
    }
  }

  bool ready() const { return ready_; }
  std::uint16_t port() const { return port_; }

  // One request on a fresh connection; an empty reply (status 0) when none came.
  HttpReply send(const std::string& method, const std::string& target,
                 const std::string& headers = "", const std::string& body = "") const {
    return request(port_, method, target, headers, body).value_or(HttpReply{});
  }
  HttpReply get(const std::string& target, const std::string& headers = "") const {
    return send("GET", target, headers);
  }

  // A demo session token, or empty when the sign-in failed.
  std::string signIn(const std::string& user, const std::string& password) const {
    static const std::regex token(R"re("token":"([0-9a-f]{48})")re");
    const HttpReply reply =
        send("POST", "/api/auth/sudo", "",
             R"({"username":")" + user + R"(","password":")" + password + "\"}");
    std::smatch m;
    return std::regex_search(reply.body, m, token) ? m[1].str() : "";
  }

  // Whether the server still answers a health check on a fresh connection.
  bool serving() const { return send("GET", "/health").status == 200; }

  // Ends the process at once (SIGKILL) and returns every line it logged, each ending in a line
  // feed.
  std::string killAndReadLog() {
    process_->kill();
    std::string log;
    for (const std::string& line : process_->seen()) log += line + "\n";
    while (auto line = process_->nextLine(std::chrono::milliseconds(2'000))) log += *line + "\n";
    return log;
  }

 private:
  std::unique_ptr<ServerProcess> process_;
  std::uint16_t port_ = 0;
  bool ready_ = false;
};

// A socket connected to the loopback port, or -1; for clients that misbehave at the socket level.
inline int connectLoopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Closes with a reset instead of an orderly end, as a client that crashes or times out does.
inline void resetAndClose(int fd) {
  const linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(fd);
}

inline std::string bearer(const std::string& token) {
  return "Authorization: Bearer " + token + "\r\n";
}

// A request's bytes with a Host field and the given further lines (each ending in CRLF).
inline std::string rawRequest(const std::string& method, const std::string& target,
                              const std::string& fields, const std::string& body = "") {
  return method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n" + fields + "\r\n" + body;
}

}  // namespace vemra::testing
