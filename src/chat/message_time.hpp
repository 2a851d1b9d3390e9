#pragma once

// Message times as the list and its rows show them: the local date of an instant, its time of
// day in the interface language, and the day divider's text. Times are milliseconds since
// 1970-01-01 UTC. The local offset is asked from the system once per hour of message time and
// kept in one process-wide map behind a lock.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace chat {

struct UtcInstant {
  std::chrono::sys_days date;  // the UTC calendar day
  std::int64_t second_of_day = 0;
  std::int32_t nanosecond = 0;
  std::int32_t offset_seconds = 0;  // the local offset in force then
};

// None when the instant's date cannot be represented or the system knows no offset for it.
std::optional<UtcInstant> local_time_offset(std::int64_t ms);
// The local calendar date; 1970-01-01 when it cannot be worked out.
std::chrono::year_month_day local_datetime(std::int64_t ms);
// "09:05 PM" with the English interface, "21:05" with the Hebrew one; empty when the local
// time cannot be worked out.
std::string format_message_time(std::int64_t ms);
std::string format_message_time(std::int64_t ms, bool hebrew);

// "Today", "Yesterday", else the full date in the interface language.
std::string day_header_text(std::chrono::year_month_day date);
std::string day_header_text(std::chrono::year_month_day date, std::chrono::year_month_day today, bool hebrew);

// Entries in the offset map, for tests of its bound.
std::size_t local_offset_entries();

}  // namespace chat
