#pragma once

// The open popup and the flash line at the bottom of the window.

#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "service/records.hpp"

namespace ui {

// The open popup: one of eight kinds with what it is about, and the point it hangs from in
// window coordinates. At most one is open; opening another replaces it.
struct Popup {
  struct EmojiPicker {
    std::optional<std::int64_t> message_id;  // none: the composer
  };
  struct MessageMenu {
    svc::Message message;  // a copy, as it was when the menu opened
  };
  struct UserCard {
    std::int64_t user_id = 0;
  };
  struct GroupMenu {
    std::int64_t group_id = 0;
  };
  struct ChannelMenu {
    std::int64_t channel_id = 0;
  };
  struct AccountMenu {};
  struct LanguageMenu {};
  enum class DeviceKind : std::uint8_t { Input, Output };
  struct DevicesPanel {
    DeviceKind kind = DeviceKind::Input;
  };

  using Kind = std::variant<EmojiPicker, MessageMenu, UserCard, GroupMenu, ChannelMenu, AccountMenu,
                            LanguageMenu, DevicesPanel>;

  Kind kind;
  float anchor_x = 0.0f;
  float anchor_y = 0.0f;

  template <class T>
  T* as() {
    return std::get_if<T>(&kind);
  }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&kind);
  }
};

// The popup's width in points: its contents are 12 narrower.
inline float popup_width(const Popup& popup) {
  static constexpr float kWidths[] = {316, 250, 270, 290, 250, 250, 170, 290};
  static_assert(std::size(kWidths) == std::variant_size_v<Popup::Kind>);
  return kWidths[popup.kind.index()];
}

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
