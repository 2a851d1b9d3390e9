#pragma once

// The font faces carried inside the program, embedded at build time.

#include <cstdint>
#include <span>
#include <string_view>

namespace res {

// The font faces carried inside the program.
enum class FontFace {
  OutfitLight,
  OutfitRegular,
  OutfitMedium,
  HeeboLight,
  HeeboRegular,
  HeeboMedium,
  NotoEmoji,
};

inline constexpr FontFace kAllFontFaces[] = {
    FontFace::OutfitLight, FontFace::OutfitRegular, FontFace::OutfitMedium,
    FontFace::HeeboLight,  FontFace::HeeboRegular,  FontFace::HeeboMedium,
    FontFace::NotoEmoji,
};

// The TrueType bytes of a face; they live for the whole process.
std::span<const std::uint8_t> font_data(FontFace face);

// The file name the face was fetched as, e.g. "Heebo_400Regular.ttf".
std::string_view font_file_name(FontFace face);

}  // namespace res
