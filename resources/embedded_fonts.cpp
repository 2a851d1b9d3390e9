/*
 * Hands out the embedded font faces as byte spans and file names, without copying. Each face's
 * bytes lie between a begin and an end symbol resolved at link time, and one switch pairs every
 * FontFace with its symbols and name for both public functions.
 */
#include "resources/embedded_fonts.hpp"

#define QUORB_FONT_SYMBOLS(face)                     \
  extern "C" const std::uint8_t quorb_font_##face##_begin[]; \
  extern "C" const std::uint8_t quorb_font_##face##_end[];

QUORB_FONT_SYMBOLS(Outfit_300Light)
QUORB_FONT_SYMBOLS(Outfit_400Regular)
QUORB_FONT_SYMBOLS(Outfit_500Medium)
QUORB_FONT_SYMBOLS(Heebo_300Light)
QUORB_FONT_SYMBOLS(Heebo_400Regular)
QUORB_FONT_SYMBOLS(Heebo_500Medium)
QUORB_FONT_SYMBOLS(NotoEmoji_400Regular)

namespace res {
namespace {

struct Entry {
  const std::uint8_t* begin;
  const std::uint8_t* end;
  std::string_view file;
};

// Literals join at compile time, so Outfit_300Light yields "Outfit_300Light.ttf", and the view
// stays valid for the whole process.
#define QUORB_FONT_ENTRY(face) \
  Entry { quorb_font_##face##_begin, quorb_font_##face##_end, #face ".ttf" }

Entry entry(FontFace face) {
  switch (face) {
    case FontFace::OutfitLight: return QUORB_FONT_ENTRY(Outfit_300Light);
    case FontFace::OutfitRegular: return QUORB_FONT_ENTRY(Outfit_400Regular);
    case FontFace::OutfitMedium: return QUORB_FONT_ENTRY(Outfit_500Medium);
    case FontFace::HeeboLight: return QUORB_FONT_ENTRY(Heebo_300Light);
    case FontFace::HeeboRegular: return QUORB_FONT_ENTRY(Heebo_400Regular);
    case FontFace::HeeboMedium: return QUORB_FONT_ENTRY(Heebo_500Medium);
    case FontFace::NotoEmoji: return QUORB_FONT_ENTRY(NotoEmoji_400Regular);
  }
  // Reached only by a value outside the enumerators.
  return QUORB_FONT_ENTRY(Outfit_400Regular);
}

}  // namespace

std::span<const std::uint8_t> font_data(FontFace face) {
  const Entry e = entry(face);
  // The end symbol lies one past the last byte.
  return {e.begin, static_cast<std::size_t>(e.end - e.begin)};
}

std::string_view font_file_name(FontFace face) { return entry(face).file; }

}  // namespace res
