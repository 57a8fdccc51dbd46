#pragma once
// Runs the server executable as a child process with an environment of the test's choosing and
// reads its log (standard error) line by line. Header-only; for tests.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/layers.hpp"

namespace vemra::testing {

inline std::string serverBinary() {
  const char* bin = std::getenv("VEMRA_SERVER_BIN");
  return bin != nullptr ? bin : "";
}

// A child's whole environment: exactly `env`, plus TZ=UTC unless given, as execve takes it.
class ChildEnvironment {
 public:
  explicit ChildEnvironment(std::map<std::string, std::string> env) {
    env.try_emplace("TZ", "UTC");
    for (const auto& [k, v] : env) entries_.push_back(k + "=" + v);
    for (auto& e : entries_) pointers_.push_back(e.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

class ServerProcess {
 public:
  // Starts `binary` with exactly `env` (plus TZ=UTC unless given).
  ServerProcess(const std::string& binary, std::map<std::string, std::string> env) {
    ChildEnvironment envp(std::move(env));
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string path = binary;
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, envp.get()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    log_ = fds[0];
  }
  ~ServerProcess() {
    kill();
    if (log_ >= 0) close(log_);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Whether the process has not ended yet; an ended one is left for waitExit to collect.
  bool running() const {
    siginfo_t info{};
    return pid_ > 0 &&
           waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

  // The next log line (without its line feed), or nothing at end of log or after the timeout.
  std::optional<std::string> nextLine(
      std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{log_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t n = read(log_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Reads log lines until one contains `text`; false at end of log or timeout.
  bool waitFor(const std::string& text) {
    while (auto line = nextLine()) {
      seen_.push_back(*line);
      if (line->find(text) != std::string::npos) return true;
    }
    return false;
  }
  const std::vector<std::string>& seen() const { return seen_; }

  // Waits for the process to end by itself; its exit status, or -1.
  int waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10'000);
    }
    return -1;
  }

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int log_ = -1;
  std::string buffer_;
  std::vector<std::string> seen_;
};

}  // namespace vemra::testing
