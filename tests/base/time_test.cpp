/*
 * Pins down how Time is written to and read from RFC 3339 text, compared, shifted, and tied to the
 * zone of the process. The plain tests use fixed offsets and mostly go through format and parse,
 * helpers that turn a failed conversion into a test failure so that expectations can compare text
 * or instants directly. The zone tests share the process-wide TZ variable: those needing Berlin's
 * rules first check that the zone data is installed, then switch TZ before building local times,
 * and the fixture puts the old setting back. Calendar steps are judged both by their text and by
 * the exact seconds between instants.
 */
#include "base/time.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "support/layers.hpp"

namespace vemra {
namespace {

// Runs each test under a chosen TZ and restores the previous one afterwards.
class ZoneTest : public testing::Test {
 protected:
  // The value is copied into a string because a later setenv may invalidate the pointer getenv
  // returned.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      // Unset and empty are different settings to the C library, so a variable that was absent is
      // removed rather than set to "".
      unsetenv("TZ");
    }
    tzset();
  }
  // Replaces TZ for the whole process. The tzset call matters because localtime_r need not notice
  // a changed TZ by itself.
  static void useZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  // Whether the zone data is installed: without it a test would silently run in UTC.
  static bool haveZone(const char* zone) {
    return std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone);
  }

 private:
  // Empty when TZ was not set at all, which differs from holding an empty string.
  std::optional<std::string> saved_;
};

// A refused time marks the test as failed but does not end it; the caller then compares against
// whatever text is in out.
std::string format(const Time& t) {
  std::string out;
  EXPECT_TRUE(appendRfc3339(out, t));
  return out;
}

// Falls back to the zero time after a failed parse, so the test records the failure with its text
// instead of reading an empty optional.
Time parse(std::string_view text) {
  const std::optional<Time> t = parseRfc3339(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t.value_or(Time{});
}

// The lowest instant that can be written in UTC. Year 0 counts as a leap year, so it lies 366 days
// before 0001-01-01.
constexpr std::int64_t kYear0 = -62'167'219'200;      // 0000-01-01T00:00:00Z
constexpr std::int64_t kYear10000 = 253'402'300'800;  // 10000-01-01T00:00:00Z

// Fractions lose their trailing zeros, and a whole second has no fraction at all. The year limit
// applies to the local date: kYear10000 + 3599 at -01:00 is still 9999-12-31T23:59:59 there, so it
// is accepted although its UTC year is 10000. The same instant, 08:30 UTC, appears as 10:30 at
// +02:00 and as 05:00 at -03:30.
TEST(Rfc3339, FormatsInstantsWithTheirOffsets) {
  const struct {
    Time time;
    const char* text;
  } cases[] = {
      {Time{}, "0001-01-01T00:00:00Z"},
      {Time::withOffset(0, 0, 0), "1970-01-01T00:00:00Z"},
      {Time::withOffset(0, 500'000'000, 0), "1970-01-01T00:00:00.5Z"},
      {Time::withOffset(0, 1, 0), "1970-01-01T00:00:00.000000001Z"},
      {Time::withOffset(0, 123'456'789, 0), "1970-01-01T00:00:00.123456789Z"},
      {Time::withOffset(1'714'552'200, 0, 7200), "2024-05-01T10:30:00+02:00"},
      {Time::withOffset(1'714'552'200, 0, -12'600), "2024-05-01T05:00:00-03:30"},
      {Time::withOffset(-1, 0, 0), "1969-12-31T23:59:59Z"},
      {Time::withOffset(951'782'400, 0, 0), "2000-02-29T00:00:00Z"},
      {Time::withOffset(kYear0, 0, 0), "0000-01-01T00:00:00Z"},
      {Time::withOffset(kYear10000 - 1, 999'999'999, 0), "9999-12-31T23:59:59.999999999Z"},
      {Time::withOffset(kYear10000 + 3599, 0, -3600), "9999-12-31T23:59:59-01:00"},
      // A local mean time's seconds are dropped from the offset, not from the instant.
      {Time::withOffset(0, 0, 3600 + 1808), "1970-01-01T01:30:00+01:30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format(c.time), c.text);
  }
}

// The mirror of the accepted limits: kYear0 at an offset of -60 seconds falls into the year before
// 0, and an offset of a full day has no hh:mm form. The rows near the ends of int64 need a range
// check that holds up when an offset is added to such values.
TEST(Rfc3339, RefusesWhatRfc3339CannotExpress) {
  const Time cases[] = {
      Time::withOffset(kYear10000, 0, 0),
      Time::withOffset(kYear10000 - 3600, 0, 3600),  // 10000-01-01 in its own zone
      Time::withOffset(kYear0 - 1, 0, 0),
      Time::withOffset(kYear0, 0, -60),
      Time::withOffset(0, 0, 86'400),
      Time::withOffset(0, 0, -86'400),
      Time::withOffset(INT64_MAX, 0, 0),
      Time::withOffset(INT64_MIN + 1, 0, 0),
  };
  for (const Time& t : cases) {
    // The text put in beforehand shows that a refusal appends nothing, not even a partial date.
    std::string out = "kept";
    EXPECT_FALSE(appendRfc3339(out, t)) << t.unixSeconds() << " " << t.offsetSeconds();
    EXPECT_EQ(out, "kept");
  }
}

// The texts are already in canonical form, with no trailing zeros in a fraction and Z for a zero
// offset; otherwise an identical result could not be expected. The offset -00:30 checks that the
// sign survives when the hour part is zero.
TEST(Rfc3339, ParsesAndWritesBackIdentically) {
  const char* const texts[] = {
      "2024-05-01T10:30:00.5+02:00", "2024-02-29T23:59:59Z",
      "0000-01-01T00:00:00Z",        "9999-12-31T23:59:59.999999999-23:59",
      "1969-12-31T23:59:59.1-00:30", "2023-10-29T02:30:00+01:00",
  };
  for (const std::string_view text : texts) {
    EXPECT_EQ(format(parse(text)), text);
  }
}

TEST(Rfc3339, ParseKeepsTheInstantAndTheFixedOffset) {
  const Time t = parse("2024-05-01T10:30:00.25+02:00");
  // 10:30 at +02:00 is 08:30 UTC, and this number of seconds is that UTC instant, not the wall
  // clock reading.
  EXPECT_EQ(t.unixSeconds(), 1'714'552'200);
  EXPECT_EQ(t.nanos(), 250'000'000);
  EXPECT_EQ(t.offsetSeconds(), 7200);
  EXPECT_FALSE(t.isLocal());

  // West of UTC the clock runs behind, so midnight at -00:01 is one minute after the epoch. A sign
  // taken from the hour part alone would be lost here.
  EXPECT_EQ(parse("1970-01-01T00:00:00-00:01").unixSeconds(), 60);
  // Forms that name the same instant in a different spelling write back canonically.
  EXPECT_EQ(format(parse("2024-05-01T10:30:00.500000000+00:00")), "2024-05-01T10:30:00.5Z");
  // A default Time is the first instant of year 1, not the Unix epoch, so parsing that date gives
  // a time that counts as zero.
  EXPECT_EQ(parse("0001-01-01T00:00:00Z"), Time{});
  EXPECT_TRUE(parse("0001-01-01T00:00:00Z").isZero());
}

// Most rows are one step away from a valid text, so that each catches a particular leniency. Lower
// case t and z and the leap second :60 are refused although RFC 3339 itself has room for them.
// 1900 is no leap year, being divisible by 100 but not by 400, and a fraction ends at nine digits.
TEST(Rfc3339, StrictParseRejectsEveryOtherForm) {
  const char* const texts[] = {
      "",
      "2024-05-01",
      "2024-05-01T10:30:00",
      "2024-5-01T10:30:00Z",
      "2024-05-1T10:30:00Z",
      "24-05-01T10:30:00Z",
      "2024-05-01 10:30:00Z",
      "2024-05-01t10:30:00Z",
      "2024-05-01T10:30:00z",
      "2024-05-01T1:30:00Z",
      "2024-05-01T10:30Z",
      "2024/05/01T10:30:00Z",
      "2024-05-01T10-30-00Z",
      "2024-00-01T00:00:00Z",
      "2024-13-01T00:00:00Z",
      "2024-05-00T00:00:00Z",
      "2024-04-31T00:00:00Z",
      "2023-02-29T00:00:00Z",
      "1900-02-29T00:00:00Z",
      "2024-05-32T00:00:00Z",
      "2024-05-01T24:00:00Z",
      "2024-05-01T10:60:00Z",
      "2024-05-01T10:30:60Z",
      "2024-05-01T10:30:00.Z",
      "2024-05-01T10:30:00.1234567890Z",
      "2024-05-01T10:30:00.5.5Z",
      "2024-05-01T10:30:00,5Z",
      "2024-05-01T10:30:00+2:00",
      "2024-05-01T10:30:00+0200",
      "2024-05-01T10:30:00+02",
      "2024-05-01T10:30:00+24:00",
      "2024-05-01T10:30:00+02:60",
      "2024-05-01T10:30:00+02:00:00",
      "2024-05-01T10:30:00+02:00Z",
      "2024-05-01T10:30:00Z ",
      " 2024-05-01T10:30:00Z",
      "-001-05-01T10:30:00Z",
      "+2024-05-01T10:30:00Z",
      "2024-05-01T10:30:00UTC",
      "2024-0a-01T10:30:00Z",
  };
  for (const std::string_view text : texts) {
    EXPECT_FALSE(parseRfc3339(text).has_value()) << text;
  }
}

TEST(TimeOrder, ComparesInstantsWhateverTheirZones) {
  EXPECT_EQ(parse("2024-05-01T10:00:00+02:00"), parse("2024-05-01T08:00:00Z"));
  // Later on the wall clock, earlier as an instant.
  EXPECT_LT(parse("2024-05-01T09:00:00+02:00"), parse("2024-05-01T08:00:00Z"));
  EXPECT_LT(parse("2024-05-01T08:00:00.1Z"), parse("2024-05-01T08:00:00.2Z"));
  // The seconds decide before the fraction: the first time has 0 nanoseconds against 900,000,000
  // and is still the later one.
  EXPECT_GT(parse("2024-05-01T08:00:01Z"), parse("2024-05-01T08:00:00.9Z"));
  EXPECT_LT(Time{}, parse("0001-01-01T00:00:00.000000001Z"));
  // One nanosecond past the zero time is no longer zero, so isZero has to look at the fraction as
  // well.
  EXPECT_FALSE(parse("0001-01-01T00:00:00.000000001Z").isZero());
}

TEST(TimeArithmetic, ExactDurationsAndTruncation) {
  const Time t = Time::withOffset(1'000, 750'000'000, 7200);
  // 200 days would cross a clock change in many zones; a fixed offset must ignore that.
  const Time later = t.plusSeconds(86'400 * 200);
  EXPECT_EQ(later.unixSeconds(), 1'000 + 86'400 * 200);
  EXPECT_EQ(later.offsetSeconds(), 7200);  // a fixed offset stays fixed
  EXPECT_FALSE(later.isLocal());
  EXPECT_EQ(t.plusSeconds(-2'000).unixSeconds(), -1'000);

  const Time whole = t.truncatedToSecond();
  EXPECT_EQ(whole.unixSeconds(), 1'000);
  EXPECT_EQ(whole.nanos(), 0);
  EXPECT_EQ(whole.offsetSeconds(), 7200);

  // Nanoseconds outside one second carry into the seconds.
  EXPECT_EQ(Time::withOffset(10, -1, 0), Time::withOffset(9, 999'999'999, 0));
  EXPECT_EQ(Time::withOffset(10, 2'000'000'001, 0), Time::withOffset(12, 1, 0));
}

TEST_F(ZoneTest, LocalTimesUseTheZoneOffsetOfTheirInstant) {
  if (!haveZone("Europe/Berlin")) GTEST_SKIP() << "no zone data for Europe/Berlin";
  useZone("Europe/Berlin");
  const Time winter = Time::local(1'704'110'400);  // 2024-01-01T12:00:00Z
  EXPECT_TRUE(winter.isLocal());
  EXPECT_EQ(format(winter), "2024-01-01T13:00:00+01:00");
  EXPECT_EQ(format(Time::local(1'719'835'200)), "2024-07-01T14:00:00+02:00");

  // 2024-03-31T01:30:00+01:00 plus an hour lands after the clocks went forward.
  const Time beforeChange = parse("2024-03-31T01:30:00+01:00");
  // The parsed time has a fixed offset and would stay at +01:00, so a local time is built from its
  // seconds first. 01:30+01:00 is 00:30 UTC; an hour later it is 01:30 UTC, past the change at
  // 01:00 UTC, hence 03:30+02:00.
  const Time afterChange = Time::local(beforeChange.unixSeconds()).plusSeconds(3600);
  EXPECT_TRUE(afterChange.isLocal());
  EXPECT_EQ(format(afterChange), "2024-03-31T03:30:00+02:00");

  useZone("UTC");
  // A local time at offset zero is written with Z, just like a fixed one.
  EXPECT_EQ(format(Time::local(1'704'110'400, 5)), "2024-01-01T12:00:00.000000005Z");
}

TEST_F(ZoneTest, NowIsTheLocalClock) {
  if (!haveZone("Europe/Berlin")) GTEST_SKIP() << "no zone data for Europe/Berlin";
  useZone("Europe/Berlin");
  // Both bounds are inclusive, since all three readings may fall within the same second.
  const std::time_t before = std::time(nullptr);
  const Time now = Time::now();
  const std::time_t after = std::time(nullptr);
  EXPECT_TRUE(now.isLocal());
  EXPECT_GE(now.unixSeconds(), before);
  EXPECT_LE(now.unixSeconds(), after);
  std::tm tm{};
  const auto seconds = static_cast<std::time_t>(now.unixSeconds());
  localtime_r(&seconds, &tm);
  // The expected offset comes from the C library for the same instant, so the test holds in summer
  // and in winter.
  EXPECT_EQ(now.offsetSeconds(), tm.tm_gmtoff);
}

// Going back a day means the same wall clock time on the earlier date, so the elapsed time varies
// with the clock changes. A negative count goes forward: -1 from 2024-03-30T12:00+01:00 reaches
// noon the next day, 23 hours later.
TEST_F(ZoneTest, DaysEarlierKeepsTheLocalTimeOfDay) {
  if (!haveZone("Europe/Berlin")) GTEST_SKIP() << "no zone data for Europe/Berlin";
  useZone("Europe/Berlin");
  const struct {
    const char* from;
    std::int64_t days;
    const char* to;
    std::int64_t hours;  // the exact distance between the two instants
  } cases[] = {
      {"2024-03-01T09:15:00+01:00", 1, "2024-02-29T09:15:00+01:00", 24},
      {"2023-03-01T09:15:00+01:00", 1, "2023-02-28T09:15:00+01:00", 24},
      {"2024-01-01T00:30:00+01:00", 1, "2023-12-31T00:30:00+01:00", 24},
      {"2024-01-15T08:00:00+01:00", 45, "2023-12-01T08:00:00+01:00", 45 * 24},
      // Across the spring change a calendar day is 23 hours long...
      {"2024-03-31T12:00:00+02:00", 1, "2024-03-30T12:00:00+01:00", 23},
      // ...and across the autumn change 25 hours.
      {"2024-10-27T12:00:00+01:00", 1, "2024-10-26T12:00:00+02:00", 25},
      {"2024-04-10T18:45:30.5+02:00", 30, "2024-03-11T18:45:30.5+01:00", 30 * 24 - 1},
      {"2024-03-30T12:00:00+01:00", -1, "2024-03-31T12:00:00+02:00", -23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    // The starting time has a fixed offset, yet the result must be local: the days are counted in
    // the zone of the process.
    const Time from = parse(c.from);
    const Time earlier = from.localDaysEarlier(c.days);
    EXPECT_TRUE(earlier.isLocal());
    EXPECT_EQ(format(earlier), c.to);
    EXPECT_EQ(earlier.nanos(), from.nanos());
    // For the 30 days that cross the spring change this is 719 hours, or 2,588,400 seconds,
    // instead of 720.
    EXPECT_EQ(from.unixSeconds() - earlier.unixSeconds(), c.hours * 3600);
  }
}

// With no clock changes a day is exactly 86,400 seconds. The 366 days span 29 February 2024 and so
// land on the same date one year earlier.
TEST_F(ZoneTest, DaysEarlierInUtcIsWholeDays) {
  useZone("UTC");
  const Time t = Time::local(1'709'280'000, 42);  // 2024-03-01T08:00:00Z
  const Time earlier = t.localDaysEarlier(366);
  EXPECT_EQ(format(earlier), "2023-03-01T08:00:00.000000042Z");
  EXPECT_EQ(t.unixSeconds() - earlier.unixSeconds(), 366 * 86'400);
}

}  // namespace
}  // namespace vemra
