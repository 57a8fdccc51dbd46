/*
 * Formats times as fixed-length HTTP dates in GMT and keeps the current one cached per thread, so
 * that formatting runs at most once per thread for each new clock second.
 */
#include "platform/http_date.hpp"

#include <cstdio>
#include <cstring>

namespace vemra::http {

void formatHttpDate(std::time_t unixSeconds, char (&out)[kHttpDateLength + 1]) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  gmtime_r(&unixSeconds, &tm);
  // Room for any year the compiler cannot rule out; real dates fill exactly kHttpDateLength.
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  // The fixed-size copy relies on every field being padded, as in "Sun, 06 Nov 1994 08:49:37 GMT".
  std::memcpy(out, text, kHttpDateLength);
  out[kHttpDateLength] = '\0';
}

std::string_view currentHttpDate() {
  thread_local std::time_t cachedSecond = -1;
  // The returned view points into this thread's buffer, which a later call on the same thread may
  // overwrite.
  thread_local char cached[kHttpDateLength + 1];
  const std::time_t now = std::time(nullptr);
  if (now != cachedSecond) {
    formatHttpDate(now, cached);
    cachedSecond = now;
  }
  return {cached, kHttpDateLength};
}

}  // namespace vemra::http
