#pragma once
// The process log: one line per event on standard error, "YYYY/MM/DD HH:MM:SS message\n" with the
// local date and time of writing. Each line is written with a single write, so lines from several
// threads never interleave. Writing a line allocates nothing, so that it still works when memory
// has run out.

#include <atomic>
#include <string_view>

namespace vemra {

void logLine(std::string_view message);

// A line for an event that can repeat without bound (every failed allocation under a flood, say):
// logged at most once a second; the next line that is logged says how many were held back.
// Safe for concurrent use.
class LogThrottle {
 public:
  void log(std::string_view message);

 private:
  std::atomic<long long> lastSecond_{-1};
  std::atomic<unsigned long long> heldBack_{0};
};

}  // namespace vemra
