#pragma once

// Keys and modifiers, and key names.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tk {

// The keys widgets can ask about; a keyboard layout's own characters arrive as text events.
enum class Key : std::uint8_t {
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  Escape,
  Tab,
  Backspace,
  Enter,
  Space,
  Insert,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  Copy,
  Cut,
  Paste,
  Colon,
  Comma,
  Backslash,
  Slash,
  Pipe,
  Questionmark,
  OpenBracket,
  CloseBracket,
  Backtick,
  Minus,
  Period,
  Plus,
  Equals,
  Semicolon,
  Quote,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  F13,
  F14,
  F15,
  F16,
  F17,
  F18,
  F19,
  F20,
  F21,
  F22,
  F23,
  F24,
  F25,
  F26,
  F27,
  F28,
  F29,
  F30,
  F31,
  F32,
  F33,
  F34,
  F35,
};

inline constexpr int kKeyCount = static_cast<int>(Key::F35) + 1;

// The key's name: "ArrowDown", "A", "1", "F12", or its symbol for punctuation (",", "/", ...).
std::string_view key_name(Key key);

// Looks a key up by its name or symbol: "Enter", "a" or "A", "7", " " (Space), ",", "F3", ...
// Anything else (a letter of another script, a word) gives nothing.
std::optional<Key> key_from_name(std::string_view name);

// The held modifier keys. `command` is the platform's shortcut key (Ctrl here).
struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  bool command = false;

  constexpr bool any() const { return alt || ctrl || shift || mac_cmd || command; }
  constexpr bool operator==(const Modifiers&) const = default;
};

}  // namespace tk
