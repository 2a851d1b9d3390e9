#pragma once

// Where each row of a conversation's message list lay in the last frame that walked the whole
// list, so that later frames jump over the rows far from the view without touching them: no
// date conversion, row hash or height lookup per message. A plan holds only while nothing that
// places the rows changed; the list checks that through the fields of ListPlanKey.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace chat {

struct ListPlanKey {
  std::uint64_t messages_version = 0;  // ChatApp::messages_version
  const void* data = nullptr;          // the list's storage and length
  std::size_t size = 0;
  // The first and the last message (id, time, text length): a list replaced by one of the same
  // length in the same storage differs here first.
  std::array<std::int64_t, 6> ends{};
  std::int32_t width = 0;
  bool hebrew = false;
  std::optional<std::int64_t> marker;
  std::int64_t my_id = 0;
  std::optional<std::int64_t> editing;

  bool operator==(const ListPlanKey&) const = default;
};

// One message's place, in points below the top of the list's first row.
struct ListPlanRow {
  float start = 0.0f;  // its dividers, or the row itself when it has none
  float top = 0.0f;    // the row
  float end = 0.0f;
  std::chrono::year_month_day day{};  // shown by the day divider above it
  bool day_divider = false;
  bool new_divider = false;
  bool continuation = false;
  bool always = false;  // laid out every frame: attachments or the message being edited
};

struct ListPlan {
  ListPlanKey key;
  bool valid = false;
  std::vector<ListPlanRow> rows;
  std::vector<std::size_t> always;  // indices of the rows laid out every frame, ascending
};
using ListPlans = std::unordered_map<std::int64_t, ListPlan>;

}  // namespace chat
