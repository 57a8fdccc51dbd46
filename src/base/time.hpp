#pragma once
// A time value: an instant together with the zone it was taken in. Times the system creates carry
// the process's local zone (TZ); their offset is looked up for each instant, so that adding an
// exact duration across a daylight-saving change yields the offset in force at the new instant.
// Times read from text keep the fixed offset they were written with, so they write back
// identically. Thread-safe: values are plain data; the functions read only the clock and TZ.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vemra {

class Time {
 public:
  // The zero time: year 1, January 1, 00:00:00 UTC.
  Time() = default;

  // The current local time, full precision.
  static Time now();
  // An instant in the local zone (offset looked up for it).
  static Time local(std::int64_t unixSeconds, std::int32_t nanos = 0);
  // An instant with a fixed offset east of UTC, in seconds.
  static Time withOffset(std::int64_t unixSeconds, std::int32_t nanos, std::int32_t offsetSeconds);

  std::int64_t unixSeconds() const { return seconds_; }
  std::int32_t nanos() const { return nanos_; }
  std::int32_t offsetSeconds() const { return offset_; }
  bool isLocal() const { return local_; }
  bool isZero() const { return seconds_ == kZeroSeconds && nanos_ == 0; }

  Time truncatedToSecond() const;
  // An exact duration later (negative: earlier); a local time stays local.
  Time plusSeconds(std::int64_t seconds) const;
  // The same local time of day `days` calendar days earlier in the local zone, normalised across
  // month and year ends; the result is local.
  Time localDaysEarlier(std::int64_t days) const;

  // Instants compare as points in time, whatever their zones.
  friend bool operator==(const Time& a, const Time& b) {
    return a.seconds_ == b.seconds_ && a.nanos_ == b.nanos_;
  }
  friend std::strong_ordering operator<=>(const Time& a, const Time& b) {
    if (auto c = a.seconds_ <=> b.seconds_; c != 0) return c;
    return a.nanos_ <=> b.nanos_;
  }

 private:
  static constexpr std::int64_t kZeroSeconds = -62135596800;  // 0001-01-01T00:00:00Z
  std::int64_t seconds_ = kZeroSeconds;
  std::int32_t nanos_ = 0;
  std::int32_t offset_ = 0;
  bool local_ = false;
};

// Appends the RFC 3339 text of t: fraction only when non-zero, trailing zeros removed, "Z" for a
// zero offset, an offset's seconds dropped. Returns false (appending nothing) when the year is
// below 0 or above 9999, or the offset is a day or more, which RFC 3339 cannot express.
bool appendRfc3339(std::string& out, const Time& t);

// Strict RFC 3339 reading ("2024-05-01T10:30:00.5+02:00"); the result keeps the text's offset.
std::optional<Time> parseRfc3339(std::string_view text);

}  // namespace vemra
