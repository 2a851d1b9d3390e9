// Local dates and times of messages, in a fixed zone three hours east of UTC.
#include "chat/message_time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

using namespace std::chrono;

// Runs during static initialisation, so the zone is in place before a test body starts. A POSIX TZ
// offset counts hours west of UTC, so "XYZ-3" means local time is UTC plus three hours, with no
// daylight saving. tzset makes the C library read the variable again.
const bool kZoneSet = [] {
  ::setenv("TZ", "XYZ-3", 1);
  ::tzset();
  return true;
}();

// Milliseconds of a local date and time in that zone.
std::int64_t local_ms(year_month_day date, int hour, int minute) {
  // Days since 1970-01-01, negative for earlier dates.
  const auto days_since = sys_days{date}.time_since_epoch().count();
  // Subtracting 3 turns the local hour into UTC, and a negative hour simply borrows from the day
  // before. For 1969-12-31 23:01 the days are -1, so (-24 + 23 - 3) * 60 + 1 = -239 minutes, or
  // -14,340,000 ms.
  return ((days_since * 24 + hour - 3) * 60 + minute) * 60'000;
}

TEST(MessageTime, TimeOfDayByLanguage) {
  ASSERT_TRUE(kZoneSet);
  const year_month_day d{year{2026}, March, day{5}};
  struct Case {
    const char* name;
    std::int64_t ms;
    const char* english;
    const char* hebrew;
  } cases[] = {
      {"evening", local_ms(d, 21, 5), "09:05 PM", "21:05"},
      {"midnight", local_ms(d, 0, 0), "12:00 AM", "00:00"},
      {"noon and a half", local_ms(d, 12, 30), "12:30 PM", "12:30"},
      {"morning", local_ms(d, 9, 59), "09:59 AM", "09:59"},
      {"before 1970", local_ms(year_month_day{year{1969}, December, day{31}}, 23, 1), "11:01 PM", "23:01"},
      {"out of range", std::numeric_limits<std::int64_t>::max(), "", ""},
      {"out of range below", std::numeric_limits<std::int64_t>::min(), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag picks the clock: false expects a zero-padded 12-hour time with AM or PM, true a
    // 24-hour one. A time outside the representable range gives empty text in both.
    EXPECT_EQ(chat::format_message_time(c.ms, false), c.english);
    EXPECT_EQ(chat::format_message_time(c.ms, true), c.hebrew);
  }
}

TEST(MessageTime, LocalDateCrossesMidnightByTheOffset) {
  // 22:30 UTC is already the next day three hours east.
  const std::int64_t ms =
      (sys_days{year_month_day{year{2026}, January, day{3}}}.time_since_epoch().count() * 24 + 22) *
          3'600'000 +
      30 * 60'000;
  EXPECT_EQ(chat::local_datetime(ms), (year_month_day{year{2026}, January, day{4}}));
  // A time that can't be converted falls back to the first day of 1970, where the formatter above
  // gives empty text.
  EXPECT_EQ(chat::local_datetime(std::numeric_limits<std::int64_t>::max()),
            (year_month_day{year{1970}, January, day{1}}));
}

TEST(MessageTime, DayHeaders) {
  const year_month_day today{year{2026}, January, day{10}};
  struct Case {
    year_month_day date;
    bool hebrew;
    const char* text;
  } cases[] = {
      {today, false, "Today"},
      {today, true, "Today"},
      {year_month_day{year{2026}, January, day{9}}, false, "Yesterday"},
      {year_month_day{year{1970}, January, day{1}}, false, "Thursday, January 1, 1970"},
      {year_month_day{year{2026}, January, day{3}}, false, "Saturday, January 3, 2026"},
      {year_month_day{year{2026}, January, day{3}}, true, "שבת, 3 בינואר 2026"},
      {year_month_day{year{2026}, January, day{4}}, true, "יום ראשון, 4 בינואר 2026"},
      {year_month_day{year{2025}, December, day{31}}, true, "יום רביעי, 31 בדצמבר 2025"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(chat::day_header_text(c.date, today, c.hebrew), c.text);
  }
  // The month boundary: the first of a month is "Yesterday" on the second.
  EXPECT_EQ(chat::day_header_text(year_month_day{year{2026}, February, day{28}},
                                  year_month_day{year{2026}, March, day{1}}, false),
            "Yesterday");
}

TEST(MessageTime, OffsetIsAskedOncePerHourAndTheMapIsBounded) {
  const std::int64_t base = 1'900'000'000'000;
  // Fills the entry for this hour first, so the count taken next already includes it. The base
  // lies 2800 seconds into its hour, so one millisecond later is still the same hour.
  chat::local_time_offset(base);
  const auto before = chat::local_offset_entries();
  chat::local_time_offset(base + 1);
  EXPECT_EQ(chat::local_offset_entries(), before);
  // 6000 further hours, more than the map may hold.
  for (std::int64_t h = 1; h <= 6000; ++h) chat::local_time_offset(base + h * 3'600'000);
  EXPECT_LE(chat::local_offset_entries(), 5001u);
  // Whether or not the entry for this hour survived the filling, the answer must be the same.
  const auto t = chat::local_time_offset(base);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->offset_seconds, 3 * 3600);
}

}  // namespace
