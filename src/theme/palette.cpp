/*
 * Fills the two colour sets and hands them out as an array. Solid colours are written as 0xRRGGBB,
 * and overlays, borders and shadows as white or black at some alpha, so that they tint whatever
 * lies beneath them.
 */
#include "theme/palette.hpp"

namespace theme {
namespace {

// Each cast keeps the low byte: 0xF2D633 gives 0xF2 after the shift by 16, 0xD6 out of 0xF2D6
// after the shift by 8, and 0x33 unshifted. The result is opaque.
constexpr tk::Color32 rgb(std::uint32_t hex) {
  return tk::Color32::from_rgb(static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                               static_cast<std::uint8_t>(hex));
}
// Premultiplied, so white(0x13) holds 0x13 in all four channels.
constexpr tk::Color32 white(std::uint8_t a) {
  return tk::Color32::from_white_alpha(a);
}
constexpr tk::Color32 black(std::uint8_t a) {
  return tk::Color32::from_black_alpha(a);
}

}  // namespace

Palette Palette::dark() {
  Palette p;
  p.is_dark = true;
  p.bg = rgb(0x121212);
  p.faint = white(0x13);
  p.raised = rgb(0x1D1D1D);
  p.border = white(0x12);
  p.card = rgb(0x161616);
  p.card_border = white(0x0D);
  p.button = rgb(0x232323);
  p.text = rgb(0xECECEC);
  p.text_dim = rgb(0x9A9A9A);
  p.text_faint = rgb(0x6A6A6A);
  p.accent = rgb(0xF2D633);
  p.online = rgb(0x3FD77F);
  p.danger = rgb(0xFF5B54);
  p.link = rgb(0x4C9DFF);
  p.primary = rgb(0xF5F5F5);
  p.on_primary = rgb(0x121212);
  p.hover = rgb(0x2A2A2A);
  p.shadow = black(0x66);
  p.border_focus = white(0x1F);
  p.border_strong = white(0x24);
  p.offline = rgb(0x5C5C5C);
  return p;
}

Palette Palette::light() {
  Palette p;
  p.is_dark = false;
  p.bg = rgb(0xF3F3F1);
  // The overlays and borders that are white in the dark palette are black here, because white
  // would hardly show on these light backgrounds.
  p.faint = black(0x1C);
  p.raised = rgb(0xFFFFFF);
  p.border = black(0x14);
  p.card = rgb(0xF6F6F4);
  p.card_border = black(0x0D);
  p.button = rgb(0xE9E9E6);
  p.text = rgb(0x161616);
  p.text_dim = rgb(0x5D5D5D);
  p.text_faint = rgb(0x8A8A8A);
  p.accent = rgb(0xD9B600);
  p.online = rgb(0x1FA85A);
  p.danger = rgb(0xE0443D);
  p.link = rgb(0x2F7FE0);
  p.primary = rgb(0x161616);
  p.on_primary = rgb(0xF5F5F5);
  p.hover = rgb(0xE2E2DE);
  p.shadow = black(0x14);
  p.border_focus = black(0x29);
  p.border_strong = black(0x2E);
  p.offline = rgb(0xB5B5B5);
  return p;
}

// The order must follow the slot numbers in the struct. The compiler does not catch two swapped
// colours, and a left-out one leaves the last slot transparent, as missing array elements are
// default-made.
std::array<tk::Color32, Palette::kSlots> Palette::slots() const {
  return {bg,      faint,      raised,     border, card,         card_border,   button,
          text,    text_dim,   text_faint, accent, online,       danger,        link,
          primary, on_primary, hover,      shadow, border_focus, border_strong, offline};
}

}  // namespace theme
