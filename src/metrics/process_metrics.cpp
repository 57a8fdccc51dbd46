/*
 * Gathers figures about the running process from /proc and from system calls. The helpers turn an
 * unreadable or malformed source into an empty optional, and writeMetrics tests each figure by
 * itself, so one that is missing does not hold back the others. The family lines are written after
 * that test, so no family appears without its sample.
 */
#include "metrics/process_metrics.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace vemra::metrics {
namespace {

// A file that cannot be opened gives an empty string, which the parsers below turn into no value.
std::string readAll(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fields of /proc/self/stat after the command name, which may hold blanks and parentheses:
// field 3 onwards, split at blanks.
std::vector<std::string> statFields(const std::string& stat) {
  std::vector<std::string> fields;
  // The last parenthesis ends the name: "12 (a) b) S 1" leaves the fields "S" and "1", where the
  // first one would leave a stray "b)".
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream rest(stat.substr(close + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

std::optional<std::uint64_t> number(const std::string& text) {
  std::uint64_t n = 0;
  std::istringstream in(text);
  // The number must reach the end of the text: "12" passes, while "12x" and an empty text do not.
  if (!(in >> n) || !in.eof()) return std::nullopt;
  return n;
}

std::optional<std::uint64_t> bootTime(const std::string& systemStat) {
  std::istringstream lines(systemStat);
  for (std::string line; std::getline(lines, line);) {
    // The prefix is six characters with its blank, so the rest of the line is the number alone.
    if (line.starts_with("btime ")) return number(line.substr(6));
  }
  return std::nullopt;
}

std::optional<std::uint64_t> residentBytes() {
  std::istringstream statm(readAll("/proc/self/statm"));
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  // Both figures are in pages, and the first is read just to reach the second. With pages of 4096
  // bytes, 500 resident pages make 2048000 bytes.
  if (!(statm >> size >> resident)) return std::nullopt;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::optional<std::uint64_t> openDescriptors() {
  std::error_code ec;
  std::uint64_t count = 0;
  // The error_code forms report a failure instead of throwing. A failed step ends the loop with ec
  // set, and the partial count is then dropped.
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ++count;
  }
  // One of them is the listing's own.
  if (ec || count == 0) return std::nullopt;
  return count - 1;
}

}  // namespace

std::optional<double> processStartTime(const std::string& stat, const std::string& systemStat) {
  // Field 22 of the whole line is the 20th after the command name.
  constexpr std::size_t kStartTimeField = 22 - 3;
  const std::vector<std::string> fields = statFields(stat);
  // Index 19 needs at least 20 fields; an empty or cut-off text stops here.
  if (fields.size() <= kStartTimeField) return std::nullopt;
  const auto ticks = number(fields[kStartTimeField]);
  const auto boot = bootTime(systemStat);
  const long perSecond = sysconf(_SC_CLK_TCK);
  // sysconf gives -1 on failure; the check also keeps the division below from a zero divisor.
  if (!ticks || !boot || perSecond <= 0) return std::nullopt;
  // A boot time of 1700000000 and 12345 ticks at 100 per second give 1700000123.45.
  return static_cast<double>(*boot) + static_cast<double>(*ticks) / static_cast<double>(perSecond);
}

void ProcessMetrics::writeMetrics(MetricsText& out) const {
  if (const auto start = processStartTime(readAll("/proc/self/stat"), readAll("/proc/stat"))) {
    out.family("process_start_time_seconds", "gauge",
               "Start time of the process since unix epoch in seconds.");
    out.sample("process_start_time_seconds", {}, *start);
  }
  if (const auto resident = residentBytes()) {
    out.family("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
    out.sample("process_resident_memory_bytes", {}, *resident);
  }
  if (rusage usage{}; getrusage(RUSAGE_SELF, &usage) == 0) {
    const auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    out.family("process_cpu_seconds_total", "counter",
               "Total user and system CPU time spent in seconds.");
    out.sample("process_cpu_seconds_total", {}, seconds(usage.ru_utime) + seconds(usage.ru_stime));
  }
  if (const auto open = openDescriptors()) {
    out.family("process_open_fds", "gauge", "Number of open file descriptors.");
    out.sample("process_open_fds", {}, *open);
  }
  // The soft limit is shown, as it is the one the kernel enforces; an unlimited one has no number
  // to show and is left out.
  if (rlimit limit{}; getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    out.family("process_max_fds", "gauge", "Maximum number of open file descriptors.");
    out.sample("process_max_fds", {}, static_cast<std::uint64_t>(limit.rlim_cur));
  }
}

}  // namespace vemra::metrics
