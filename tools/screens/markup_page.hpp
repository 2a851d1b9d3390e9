#pragma once

#include <string>

#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace screens {

// Edited texts of the page, kept between frames.
struct MarkupPageState {
  std::string hebrew_field = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d (\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d) 123";
  std::string composer =
      "\xd7\x94\xd7\x95\xd7\x93\xd7\xa2\xd7\x94 \xd7\x90\xd7\xa8\xd7\x95\xd7\x9b\xd7\x94 "
      "\xd7\xa9\xd7\xa0\xd7\xa9"
      "\xd7\x91\xd7\xa8\xd7\xaa \xd7\x9c\xd7\xa9\xd7\xaa\xd7\x99 \xd7\xa9\xd7\x95\xd7\xa8\xd7\x95\xd7\xaa "
      "\xd7\x91\xd7\x97\xd7\x9c\xd7\x95\xd7\x9f \xd7\x94\xd7\x9b\xd7\xaa\xd7\x99\xd7\x91\xd7\x94\nand a "
      "Latin line";
};

// A few formatted messages as the message list shows them, a Hebrew field and a Hebrew composer.
void markup_page(tk::Ui& ui, const theme::Palette& palette, MarkupPageState& state);

}  // namespace screens
