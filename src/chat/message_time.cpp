/*
 * Turns millisecond timestamps into local dates, clock times and day divider texts.
 * local_time_offset splits an instant into its UTC day and second and finds the local offset, from
 * a shared map or from the system; local_parts adds that offset and carries into the next or
 * previous day. The date and time functions build on local_parts and fall back to a fixed value
 * when it gives none. The map is shared by threads, so it is read and changed under its lock.
 */
#include "chat/message_time.hpp"

#include <ctime>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "i18n/ui_language.hpp"

namespace chat {

namespace {

using namespace std::chrono;

constexpr std::int64_t kMsPerHour = 3'600'000;
constexpr std::int64_t kMsPerDay = 86'400'000;
// The size is compared before an insert, so the map can reach 5001 entries; the next lookup then
// empties it.
constexpr std::size_t kMaxOffsetEntries = 5000;
// Days of 0001-01-01 and 9999-12-31: dates outside them are not shown.
constexpr std::int64_t kFirstDay = -719'162, kLastDay = 2'932'896;

// Rounds down where plain division rounds toward zero, so times before 1970 fall on the right day:
// -1 / 86,400 gives 0, but the result here is -1. b must not be 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct OffsetMap {
  std::mutex lock;
  std::unordered_map<std::int64_t, std::int32_t> by_hour;
};

OffsetMap& offset_map() {
  static OffsetMap map;
  return map;
}

std::optional<std::int32_t> system_offset(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!::localtime_r(&t, &local)) return std::nullopt;
  return static_cast<std::int32_t>(local.tm_gmtoff);
}

// The local date and second of the day, when representable.
std::optional<std::pair<year_month_day, std::int64_t>> local_parts(std::int64_t ms) {
  const auto instant = local_time_offset(ms);
  if (!instant) return std::nullopt;
  // 23:30 UTC at +2 hours is 84,600 + 7,200 = 91,800 seconds, which is one day over and leaves
  // 5,400, or 01:30 the next day. A negative sum goes back a day in the same way.
  const std::int64_t local = instant->second_of_day + instant->offset_seconds;
  const std::int64_t day = instant->date.time_since_epoch().count() + floor_div(local, 86'400);
  // Tested again here because the offset can push the first or last allowed day over the edge.
  if (day < kFirstDay || day > kLastDay) return std::nullopt;
  const year_month_day date{sys_days{days{day}}};
  if (!date.ok()) return std::nullopt;
  return std::pair(date, local - floor_div(local, 86'400) * 86'400);
}

constexpr const char* kEnglishWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
constexpr const char* kEnglishMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
// Sunday first, as weekday numbers count.
constexpr const char* kHebrewWeekdays[] = {"ראשון", "שני", "שלישי", "רביעי", "חמישי", "שישי", "שבת"};
constexpr const char* kHebrewMonths[] = {"ינואר", "פברואר", "מרץ",    "אפריל",   "מאי",    "יוני",
                                         "יולי",  "אוגוסט", "ספטמבר", "אוקטובר", "נובמבר", "דצמבר"};

}  // namespace

std::optional<UtcInstant> local_time_offset(std::int64_t ms) {
  const std::int64_t day = floor_div(ms, kMsPerDay);
  // Checked before any product: the day of a time near the i64 bounds, times the day's length,
  // does not fit.
  if (day < kFirstDay || day > kLastDay) return std::nullopt;
  // Not negative even before 1970, since day was rounded down: -1 ms gives day -1 and 86,399,999
  // ms.
  const std::int64_t ms_of_day = ms - day * kMsPerDay;
  const std::int64_t hour = floor_div(ms, kMsPerHour);
  UtcInstant out;
  out.date = sys_days{days{day}};
  out.second_of_day = ms_of_day / 1000;
  out.nanosecond = static_cast<std::int32_t>((ms_of_day % 1000) * 1'000'000);

  auto& map = offset_map();
  const std::lock_guard guard(map.lock);
  if (map.by_hour.size() > kMaxOffsetEntries) {
    map.by_hour.clear();
  } else if (const auto it = map.by_hour.find(hour); it != map.by_hour.end()) {
    out.offset_seconds = it->second;
    return out;
  }
  const auto offset = system_offset(floor_div(ms, 1000));
  // A failed lookup is not stored, so the next call for this hour asks the system again.
  if (!offset) return std::nullopt;
  map.by_hour[hour] = *offset;
  out.offset_seconds = *offset;
  return out;
}

std::size_t local_offset_entries() {
  auto& map = offset_map();
  const std::lock_guard guard(map.lock);
  return map.by_hour.size();
}

year_month_day local_datetime(std::int64_t ms) {
  if (const auto parts = local_parts(ms)) return parts->first;
  return year_month_day{year{1970}, January, day{1}};
}

std::string format_message_time(std::int64_t ms, bool hebrew) {
  const auto parts = local_parts(ms);
  if (!parts) return {};
  const auto hours = static_cast<int>(parts->second / 3600);
  const auto minutes = static_cast<int>(parts->second % 3600 / 60);
  if (hebrew) return fmt::format("{:02}:{:02}", hours, minutes);
  // Hours 0 and 12 both show as 12; hour 21 shows as 09 with PM.
  const int twelve = hours % 12 == 0 ? 12 : hours % 12;
  return fmt::format("{:02}:{:02} {}", twelve, minutes, hours < 12 ? "AM" : "PM");
}

std::string format_message_time(std::int64_t ms) {
  return format_message_time(ms, i18n::ui_is_hebrew());
}

std::string day_header_text(year_month_day date, year_month_day today, bool hebrew) {
  if (date == today) return "Today";
  // Compared as day counts, so 31 December is still yesterday on 1 January.
  if (sys_days{date} + days{1} == sys_days{today}) return "Yesterday";
  // Sunday counts as 0 and months are shifted to start at 0, to match the name tables. The indexes
  // are not checked, so date must be a valid one.
  const unsigned weekday_index = weekday{sys_days{date}}.c_encoding();
  const unsigned month_index = static_cast<unsigned>(date.month()) - 1;
  const unsigned day_of_month = static_cast<unsigned>(date.day());
  const int year_number = static_cast<int>(date.year());
  if (!hebrew) {
    return fmt::format("{}, {} {}, {}", kEnglishWeekdays[weekday_index], kEnglishMonths[month_index],
                       day_of_month, year_number);
  }
  // Saturday is named bare; every other day as "day of ...".
  const std::string weekday_phrase =
      weekday_index == 6 ? kHebrewWeekdays[6] : fmt::format("יום {}", kHebrewWeekdays[weekday_index]);
  return fmt::format("{}, {} ב{} {}", weekday_phrase, day_of_month, kHebrewMonths[month_index], year_number);
}

std::string day_header_text(year_month_day date) {
  const auto now_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return day_header_text(date, local_datetime(now_ms), i18n::ui_is_hebrew());
}

}  // namespace chat
