#pragma once
// Starts the executable on loopback ports that the kernel handed out. A port found free can be
// taken by another process before the server binds it: the server then exits with "address
// already in use", and whatever answers on the port is somebody else's server. So a start counts
// only once the process itself holds the listening socket of each of its ports, and one that
// ended before that is tried again on fresh ports, a bounded number of times. Header-only; for
// tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/http_client.hpp"
#include "support/layers.hpp"
#include "support/process.hpp"

namespace vemra::testing {

// The inode of the socket listening on 127.0.0.1:port, as /proc/net/tcp lists it; empty when
// nothing listens there.
inline std::string loopbackListenerInode(std::uint16_t port) {
  char local[16];
  std::snprintf(local, sizeof local, "%08X:%04X", htonl(INADDR_LOOPBACK), port);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    if (address == local && state == "0A") return inode;  // 0A: listening
  }
  return "";
}

// Whether process `pid` holds the socket listening on 127.0.0.1:port.
inline bool listensOn(pid_t pid, std::uint16_t port) {
  const std::string inode = loopbackListenerInode(port);
  if (inode.empty()) return false;
  const std::string socket = "socket:[" + inode + "]";
  std::error_code ec;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code gone;  // a descriptor closed while we look
    if (std::filesystem::read_symlink(fd.path(), gone) == socket) return true;
  }
  return false;
}

struct StartedServer {
  std::unique_ptr<ServerProcess> process;  // the last one started
  std::vector<std::uint16_t> ports;        // its ports, in the order of the variables
  bool listening = false;                  // whether it holds every one of them
};

inline constexpr int kStartAttempts = 5;

// Starts `binary` with env plus, for each of `addressVariables`, the address of a free loopback
// port, and waits until it listens on all of them. Gives up when a process neither listens nor
// ends within `timeout`, or after kStartAttempts processes that ended first.
inline StartedServer startOnFreePorts(
    const std::string& binary, std::map<std::string, std::string> env,
    const std::vector<std::string>& addressVariables = {"VEMRA_HTTP_ADDR"},
    std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  StartedServer started;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    started.ports.clear();
    for (const std::string& variable : addressVariables) {
      started.ports.push_back(freePort());
      env[variable] = "127.0.0.1:" + std::to_string(started.ports.back());
    }
    started.process = std::make_unique<ServerProcess>(binary, env);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (started.process->running()) {
      const pid_t pid = started.process->pid();
      started.listening = std::all_of(started.ports.begin(), started.ports.end(),
                                      [pid](std::uint16_t port) { return listensOn(pid, port); });
      if (started.listening || std::chrono::steady_clock::now() > deadline) return started;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return started;
}

}  // namespace vemra::testing
