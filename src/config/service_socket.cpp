/*
 * Decides from the environment whether a listening socket was passed. The numbers are read before
 * the variables are removed, and removal comes before any return, so it happens on errors too. A
 * second call therefore finds nothing, and the call belongs before other threads use the
 * environment.
 */
#include "config/service_socket.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace vemra::config {
namespace {

// The first descriptor passed, by the protocol.
constexpr int kFirstPassedDescriptor = 3;

std::optional<long> numberOf(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr) return std::nullopt;
  const std::string_view value(text);
  long n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  return n;
}

}  // namespace

Result<std::optional<int>> serviceManagerSocket() {
  const auto pid = numberOf("LISTEN_PID");
  const auto count = numberOf("LISTEN_FDS");
  unsetenv("LISTEN_PID");
  unsetenv("LISTEN_FDS");
  unsetenv("LISTEN_FDNAMES");
  // A missing or malformed number counts as no socket; a negative count goes on to the error
  // below.
  if (!pid || !count || *pid != getpid() || *count == 0) return std::optional<int>{};
  if (*count != 1) {
    return fail("the service manager passed " + std::to_string(*count) +
                " sockets; vemra-server serves exactly one");
  }
  return std::optional<int>{kFirstPassedDescriptor};
}

}  // namespace vemra::config
