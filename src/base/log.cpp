#include "base/log.hpp"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace vemra {
namespace {

// Writes every byte of the pieces; the first call writes them at once, so that concurrent lines
// stay whole, and only a short write or a signal makes it resume.
void writeAll(iovec* pieces, int count) {
  while (count > 0) {
    ssize_t written = ::writev(STDERR_FILENO, pieces, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report a failing log
    }
    while (count > 0 && static_cast<std::size_t>(written) >= pieces->iov_len) {
      written -= static_cast<ssize_t>(pieces->iov_len);
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + written;
      pieces->iov_len -= static_cast<std::size_t>(written);
    }
  }
}

}  // namespace

void logLine(std::string_view message) {
  std::timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  char prefix[64];
  const int n =
      std::snprintf(prefix, sizeof prefix, "%04d/%02d/%02d %02d:%02d:%02d ", tm.tm_year + 1900,
                    tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  char newline[] = "\n";
  iovec pieces[] = {{prefix, static_cast<std::size_t>(n)},
                    {const_cast<char*>(message.data()), message.size()},
                    {newline, 1}};
  writeAll(pieces, 3);
}

void LogThrottle::log(std::string_view message) {
  std::timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const long long second = ts.tv_sec;
  long long last = lastSecond_.load(std::memory_order_relaxed);
  if (last == second || !lastSecond_.compare_exchange_strong(last, second)) {
    heldBack_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  const unsigned long long held = heldBack_.exchange(0, std::memory_order_relaxed);
  if (held == 0) return logLine(message);
  // Fixed room: building a longer text could need the memory that has run out.
  char line[512];
  const int n = std::snprintf(line, sizeof line, "%.*s (%llu more like it)",
                              static_cast<int>(std::min<std::size_t>(message.size(), 400)),
                              message.data(), held);
  logLine(std::string_view(line, static_cast<std::size_t>(n)));
}

}  // namespace vemra
