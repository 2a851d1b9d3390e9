#pragma once

// How balloon texts are made fit for the notification server: cut to the lengths the tray has
// always used, on whole characters, and escaped for servers that read markup.

#include <cstddef>
#include <string>
#include <string_view>

namespace notify {

inline constexpr std::size_t kBalloonTitleUnits = 63;
inline constexpr std::size_t kBalloonBodyUnits = 255;

// The longest start of `text` that takes at most `max_units` UTF-16 code units. A character
// that would not fit whole (a surrogate pair with one unit left) is left out, so the result is
// always valid UTF-8; malformed bytes come out as U+FFFD.
std::string cut_to_utf16_units(std::string_view text, std::size_t max_units);

// & < > as entities, for a body the server reads as markup.
std::string escape_body_markup(std::string_view text);

}  // namespace notify
