#pragma once

// The light and dark palettes.

#include <array>
#include <cstddef>

#include "toolkit/color.hpp"

namespace theme {

// The theme's colours, premultiplied; the drawing code reads them by slot.
struct Palette {
  bool is_dark = true;
  tk::Color32 bg;             // 0: panel background
  tk::Color32 faint;          // 1: translucent overlay
  tk::Color32 raised;         // 2: window, popup and card fill
  tk::Color32 border;         // 3: separators and outlines
  tk::Color32 card;           // 4: deepest background (text fields, scroll areas)
  tk::Color32 card_border;    // 5: faint translucent overlay
  tk::Color32 button;         // 6: widgets at rest
  tk::Color32 text;           // 7
  tk::Color32 text_dim;       // 8
  tk::Color32 text_faint;     // 9
  tk::Color32 accent;         // 10: yellow
  tk::Color32 online;         // 11: green
  tk::Color32 danger;         // 12: red
  tk::Color32 link;           // 13
  tk::Color32 primary;        // 14: primary button fill
  tk::Color32 on_primary;     // 15: primary button label
  tk::Color32 hover;          // 16: hovered widgets
  tk::Color32 shadow;         // 17
  tk::Color32 border_focus;   // 18
  tk::Color32 border_strong;  // 19
  tk::Color32 offline;        // 20: mid grey

  static constexpr std::size_t kSlots = 21;
  static Palette dark();
  static Palette light();
  static Palette of(bool dark) { return dark ? Palette::dark() : Palette::light(); }

  // The colours in slot order.
  std::array<tk::Color32, kSlots> slots() const;
};

}  // namespace theme
