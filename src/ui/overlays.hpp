#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace ui {

// The open popup or menu: which one (the screens name their kinds) and where it hangs, in points.
struct Popup {
  std::string kind;
  std::int64_t subject = 0;  // the user, message or group it is about, 0 = none
  float anchor_x = 0.0f;
  float anchor_y = 0.0f;
};

// The status line at the bottom of the window; it shows for 3.5 s after `since`.
struct Flash {
  std::string text;
  std::chrono::steady_clock::time_point since;
};

inline constexpr std::chrono::milliseconds kFlashDuration{3500};

// A message row measured in an earlier frame: the hash of what it showed and its height.
struct RowHeight {
  std::uint64_t hash = 0;
  float height = 0.0f;
};
using RowHeightCache = std::unordered_map<std::int64_t, RowHeight>;

}  // namespace ui
