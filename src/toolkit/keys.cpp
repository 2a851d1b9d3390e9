/*
 * Turns keys into names and back through one table indexed by the enum's value, so both directions
 * agree. The reverse lookup also takes a space and lower-case letters, which the table does not
 * hold.
 */
#include "toolkit/keys.hpp"

#include <array>

namespace tk {
namespace {

// The order must follow the Key enum exactly. A missing name would still compile: later keys would
// shift by one and the last would be left empty.
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp", "Escape", "Tab",      "Backspace", "Enter", "Space",
    "Insert",    "Delete",    "Home",       "End",     "PageUp", "PageDown", "Copy",      "Cut",   "Paste",
    ":",         ",",         "\\",         "/",       "|",      "?",        "[",         "]",     "`",
    "-",         ".",         "+",          "=",       ";",      "'",        "0",         "1",     "2",
    "3",         "4",         "5",          "6",       "7",      "8",        "9",         "A",     "B",
    "C",         "D",         "E",          "F",       "G",      "H",        "I",         "J",     "K",
    "L",         "M",         "N",          "O",       "P",      "Q",        "R",         "S",     "T",
    "U",         "V",         "W",          "X",       "Y",      "Z",        "F1",        "F2",    "F3",
    "F4",        "F5",        "F6",         "F7",      "F8",     "F9",       "F10",       "F11",   "F12",
    "F13",       "F14",       "F15",        "F16",     "F17",    "F18",      "F19",       "F20",   "F21",
    "F22",       "F23",       "F24",        "F25",     "F26",    "F27",      "F28",       "F29",   "F30",
    "F31",       "F32",       "F33",        "F34",     "F35",
};

}  // namespace

std::string_view key_name(Key key) {
  return kNames[static_cast<std::size_t>(key)];
}

std::optional<Key> key_from_name(std::string_view name) {
  if (name == " ") return Key::Space;
  // Relies on A to Z being consecutive in the enum: "c" is 2 past "a", so it gives Key::A + 2,
  // Key::C.
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
    return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'a'));
  }
  // Matches exactly, case included: "Enter" is found, "enter" is not.
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Key>(i);
  }
  return std::nullopt;
}

}  // namespace tk
