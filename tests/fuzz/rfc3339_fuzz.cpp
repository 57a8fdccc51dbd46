// RFC 3339 times. Text that reads names the instant that the calendar fields and offset say (as
// the C library's timegm counts it), writes back, and the written text reads as the same instant
// with the same offset. Any instant with an offset of whole minutes that can be written reads
// back the same way.

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "fuzz/fuzz_check.hpp"
#include "support/layers.hpp"

namespace vemra::fuzzing {
namespace {

bool sameTime(const Time& a, const Time& b) {
  return a == b && a.offsetSeconds() == b.offsetSeconds();
}

int digits(std::string_view s) {
  int v = 0;
  for (const char c : s) v = v * 10 + (c - '0');
  return v;
}

// The instant of an accepted text's wall-clock fields less its offset, as timegm counts it.
std::int64_t referenceSeconds(std::string_view text, std::int32_t offset) {
  std::tm tm{};
  tm.tm_year = digits(text.substr(0, 4)) - 1900;
  tm.tm_mon = digits(text.substr(5, 2)) - 1;
  tm.tm_mday = digits(text.substr(8, 2));
  tm.tm_hour = digits(text.substr(11, 2));
  tm.tm_min = digits(text.substr(14, 2));
  tm.tm_sec = digits(text.substr(17, 2));
  return static_cast<std::int64_t>(timegm(&tm)) - offset;
}

void checkText(std::string_view text) {
  const std::optional<Time> t = parseRfc3339(text);
  if (!t) return;
  require(t->unixSeconds() == referenceSeconds(text, t->offsetSeconds()),
          "the instant is the one the fields name");
  require(t->nanos() >= 0 && t->nanos() < 1'000'000'000, "the fraction is below a second");
  std::string written;
  require(appendRfc3339(written, *t), "a time that reads can be written");
  const std::optional<Time> again = parseRfc3339(written);
  require(again && sameTime(*again, *t), "the written text reads as the same time");
  std::string rewritten;
  require(appendRfc3339(rewritten, *again) && rewritten == written, "writing is stable");
}

void checkInstant(const std::uint8_t* data) {
  std::int64_t seconds;
  std::int32_t nanos, minutes;
  std::memcpy(&seconds, data, sizeof seconds);
  std::memcpy(&nanos, data + 8, sizeof nanos);
  std::memcpy(&minutes, data + 12, sizeof minutes);
  // Within the range that covers every writable year, with an offset of whole minutes.
  const Time t = Time::withOffset(seconds % (400'000LL * 366 * 86'400), nanos % 1'000'000'000,
                                  minutes % (48 * 60) * 60);
  std::string written;
  if (!appendRfc3339(written, t)) return;
  const std::optional<Time> again = parseRfc3339(written);
  require(again && sameTime(*again, t), "a written instant reads back");
}

}  // namespace
}  // namespace vemra::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemra::fuzzing;
  checkText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size >= 16) checkInstant(data);
  return 0;
}
