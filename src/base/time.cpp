#include "base/time.hpp"

#include <climits>
#include <ctime>

namespace vemra {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int32_t kNanosPerSecond = 1'000'000'000;

// Days since 1970-01-01 of a proleptic Gregorian date, valid for any year the int64 range holds.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146'097 + static_cast<std::int64_t>(doe) - 719'468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of daysFromCivil.
constexpr Civil civilFromDays(std::int64_t z) {
  z += 719'468;
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const auto doe = static_cast<unsigned>(z - era * 146'097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(1, 1, 1) * kSecondsPerDay == -62'135'596'800);

constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool isLeap(unsigned y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

unsigned daysInMonth(unsigned y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// The local zone's offset east of UTC at an instant; 0 when the C library cannot place it.
std::int32_t localOffset(std::int64_t unixSeconds) {
  const auto t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return 0;
  return static_cast<std::int32_t>(tm.tm_gmtoff);
}

void appendDigits(std::string& out, std::uint64_t value, int width) {
  char buf[20];
  for (int i = width - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(buf, static_cast<std::size_t>(width));
}

// Reads exactly text.size() decimal digits; false on anything else.
bool readDigits(std::string_view text, unsigned& value) {
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// Reads a two-digit field of text at pos, which must lie within [0, max].
bool readField(std::string_view text, std::size_t pos, unsigned max, unsigned& value) {
  return readDigits(text.substr(pos, 2), value) && value <= max;
}

}  // namespace

Time Time::now() {
  std::timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return local(ts.tv_sec, static_cast<std::int32_t>(ts.tv_nsec));
}

Time Time::local(std::int64_t unixSeconds, std::int32_t nanos) {
  Time t = withOffset(unixSeconds, nanos, 0);
  t.offset_ = localOffset(t.seconds_);
  t.local_ = true;
  return t;
}

Time Time::withOffset(std::int64_t unixSeconds, std::int32_t nanos, std::int32_t offsetSeconds) {
  Time t;
  // Keep nanos within [0, 1e9) so that instants compare field by field.
  t.seconds_ = unixSeconds + floorDiv(nanos, kNanosPerSecond);
  t.nanos_ = static_cast<std::int32_t>(nanos - floorDiv(nanos, kNanosPerSecond) * kNanosPerSecond);
  t.offset_ = offsetSeconds;
  return t;
}

Time Time::truncatedToSecond() const {
  Time t = *this;
  t.nanos_ = 0;
  return t;
}

Time Time::plusSeconds(std::int64_t seconds) const {
  if (local_) return local(seconds_ + seconds, nanos_);
  return withOffset(seconds_ + seconds, nanos_, offset_);
}

Time Time::localDaysEarlier(std::int64_t days) const {
  // About three million years either way: far beyond any date that can be written; the bound keeps
  // the day count within the C library's int.
  constexpr std::int64_t kMaxDays = INT_MAX / 2;
  days = days > kMaxDays ? kMaxDays : (days < -kMaxDays ? -kMaxDays : days);
  const auto t = static_cast<std::time_t>(seconds_);
  std::tm tm{};
  if (localtime_r(&t, &tm) != nullptr) {
    tm.tm_mday -= static_cast<int>(days);
    tm.tm_isdst = -1;  // let the zone's rules decide for the new date
    tm.tm_wday = -1;   // mktime sets it on success; (time_t)-1 alone is a valid instant
    const std::time_t earlier = std::mktime(&tm);
    if (tm.tm_wday != -1) return local(earlier, nanos_);
  }
  // An instant the C library cannot place: whole days of exact duration instead.
  return local(seconds_ - days * kSecondsPerDay, nanos_);
}

bool appendRfc3339(std::string& out, const Time& t) {
  // An offset of a day or more has no RFC 3339 form. Seconds of an offset (old local mean times)
  // have none either: they are dropped before the civil time is computed, so the text still
  // names the same instant.
  const std::int32_t offset = t.offsetSeconds() / 60 * 60;
  if (offset <= -kSecondsPerDay || offset >= kSecondsPerDay) return false;
  // Far outside years 0 to 9999; also keeps the sums below from overflowing.
  constexpr std::int64_t kLimit = 400'000LL * 366 * kSecondsPerDay;
  if (t.unixSeconds() < -kLimit || t.unixSeconds() > kLimit) return false;

  const std::int64_t wall = t.unixSeconds() + offset;
  const std::int64_t days = floorDiv(wall, kSecondsPerDay);
  const auto secondOfDay = static_cast<std::uint64_t>(wall - days * kSecondsPerDay);
  const Civil date = civilFromDays(days);
  if (date.year < 0 || date.year > 9999) return false;

  appendDigits(out, static_cast<std::uint64_t>(date.year), 4);
  out.push_back('-');
  appendDigits(out, date.month, 2);
  out.push_back('-');
  appendDigits(out, date.day, 2);
  out.push_back('T');
  appendDigits(out, secondOfDay / 3600, 2);
  out.push_back(':');
  appendDigits(out, secondOfDay / 60 % 60, 2);
  out.push_back(':');
  appendDigits(out, secondOfDay % 60, 2);
  if (std::int32_t nanos = t.nanos(); nanos != 0) {
    int width = 9;
    while (nanos % 10 == 0) {
      nanos /= 10;
      --width;
    }
    out.push_back('.');
    appendDigits(out, static_cast<std::uint64_t>(nanos), width);
  }
  if (offset == 0) {
    out.push_back('Z');
    return true;
  }
  out.push_back(offset < 0 ? '-' : '+');
  const auto minutes = static_cast<std::uint64_t>(offset < 0 ? -offset : offset) / 60;
  appendDigits(out, minutes / 60, 2);
  out.push_back(':');
  appendDigits(out, minutes % 60, 2);
  return true;
}

std::optional<Time> parseRfc3339(std::string_view text) {
  // "YYYY-MM-DDTHH:MM:SS": 19 bytes, then the fraction and the zone.
  if (text.size() < 20) return std::nullopt;
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!readDigits(text.substr(0, 4), year) || text[4] != '-' || !readField(text, 5, 12, month) ||
      month == 0 || text[7] != '-' || !readField(text, 8, 31, day) || day == 0 ||
      day > daysInMonth(year, month) || text[10] != 'T' || !readField(text, 11, 23, hour) ||
      text[13] != ':' || !readField(text, 14, 59, minute) || text[16] != ':' ||
      !readField(text, 17, 59, second)) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(19);

  std::int32_t nanos = 0;
  if (rest.front() == '.') {
    std::size_t n = 1;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    const std::size_t digits = n - 1;
    if (digits == 0 || digits > 9) return std::nullopt;
    for (std::size_t i = 1; i <= 9; ++i) {
      nanos = nanos * 10 + (i <= digits ? rest[i] - '0' : 0);
    }
    rest.remove_prefix(n);
  }

  std::int32_t offset = 0;
  if (rest != "Z") {
    unsigned offsetHours = 0, offsetMinutes = 0;
    if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') ||
        !readField(rest, 1, 23, offsetHours) || rest[3] != ':' ||
        !readField(rest, 4, 59, offsetMinutes)) {
      return std::nullopt;
    }
    offset = static_cast<std::int32_t>(offsetHours * 3600 + offsetMinutes * 60);
    if (rest[0] == '-') offset = -offset;
  }

  const std::int64_t wall =
      daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return Time::withOffset(wall - offset, nanos, offset);
}

}  // namespace vemra
