/*
 * Converts between Unix time and the fixed-width date text of HTTP headers. Every part of that
 * text has a fixed position, so parsing checks the separators first and then reads each part by
 * its offset. currentHttpDate keeps the last formatted text per thread, which needs no lock.
 */
#include "http/http_date.hpp"

#include <cstdio>
#include <cstring>

namespace vemra::http {
namespace {

// Indexed by tm_wday, which counts from Sunday as 0; kMonths is indexed by tm_mon, with January as
// 0.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The decimal number of exactly the digits of `digits`, or -1.
int number(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    // Signs and spaces fail here as well, so -1 can only mean text that is not a number.
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

void formatHttpDate(std::time_t unixSeconds, char (&out)[kHttpDateLength + 1]) {
  std::tm tm{};
  gmtime_r(&unixSeconds, &tm);
  // Room for any year the compiler cannot rule out; real dates fill exactly kHttpDateLength.
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  std::memcpy(out, text, kHttpDateLength);
  out[kHttpDateLength] = '\0';
}

std::optional<std::time_t> parseHttpDate(std::string_view text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  if (text.size() != kHttpDateLength || text.substr(3, 2) != ", " || text[7] != ' ' ||
      text[11] != ' ' || text[16] != ' ' || text[19] != ':' || text[22] != ':' ||
      text.substr(25) != " GMT") {
    return std::nullopt;
  }
  std::tm tm{};
  // Stays -1 when no month name matches, which the range check below rejects. The comparison is
  // case-sensitive.
  tm.tm_mon = -1;
  for (int m = 0; m < 12; ++m) {
    if (text.substr(8, 3) == kMonths[m]) tm.tm_mon = m;
  }
  tm.tm_mday = number(text.substr(5, 2));
  // tm_year counts from 1900, so 1994 becomes 94; unreadable digits give -1901 and fail the check
  // for a negative year.
  tm.tm_year = number(text.substr(12, 4)) - 1900;
  tm.tm_hour = number(text.substr(17, 2));
  tm.tm_min = number(text.substr(20, 2));
  tm.tm_sec = number(text.substr(23, 2));
  // Second 60 is let through for leap seconds; timegm carries it into the next minute.
  if (tm.tm_mon < 0 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_year < 0 || tm.tm_hour < 0 ||
      tm.tm_hour > 23 || tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_sec < 0 || tm.tm_sec > 60) {
    return std::nullopt;
  }
  // Reads the fields as UTC, where mktime would apply the local time zone.
  return timegm(&tm);
}

std::string_view currentHttpDate() {
  thread_local std::time_t cachedSecond = -1;
  thread_local char cached[kHttpDateLength + 1];
  const std::time_t now = std::time(nullptr);
  // Compares for difference, not for a later time, so a clock set back also refreshes the text.
  if (now != cachedSecond) {
    formatHttpDate(now, cached);
    cachedSecond = now;
  }
  return {cached, kHttpDateLength};
}

}  // namespace vemra::http
