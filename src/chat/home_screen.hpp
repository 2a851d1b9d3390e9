#pragma once

// The home screen, drawn in the centre of the main window when no conversation is open: the
// status pill, the greeting, the three action tiles, the class section for school users and a
// note for guests or for school addresses not verified yet. It keeps no state; every click
// opens a dialog or starts work through ChatApp in the frame it happens.

#include <array>
#include <string_view>

#include "app/chat_app.hpp"
#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ui.hpp"
#include "ui/icons.hpp"

namespace chat {

inline constexpr float kHomeTileMinWidth = 220.0f;
inline constexpr float kHomeTileGap = 10.0f;
inline constexpr float kHomeTileMinHeight = 120.0f;
inline constexpr float kHomeNoteMaxWidth = 720.0f;

// The content's left edge and width for a centre of width W: an inset of 5% kept within 18..48.
struct HomeColumn {
  float inset = 0.0f;
  float left = 0.0f;
  float width = 0.0f;
};
HomeColumn home_column(float centre_left, float centre_width);

struct HomeTile {
  std::string_view title;
  std::string_view description;
  ui::Icon icon;
};
inline constexpr std::array<HomeTile, 3> kHomeTiles{{
    {"Create a group", "Your own place with text and voice channels.", ui::Icon::Plus},
    {"Join a group", "Got a group invite number or link? Type it here.", ui::Icon::Link},
    {"Message someone", "Start a direct message.", ui::Icon::Bubble},
}};

// One to three columns of tiles for the content width.
struct TileGrid {
  int columns = 1;
  int rows = 3;
  float tile_width = 0.0f;
};
TileGrid tile_grid(float content_width);

enum class HomeNote { None, Guest, Verify };
// The guest note for a guest; the verify note for an unverified school address; else none.
HomeNote home_note(const svc::User& me);

// Runs tile i's action: the add-group dialog on its Create or Join tab, or a fresh new-message
// dialog that searches anew. Any open dialog is replaced.
void run_home_tile(app::ChatApp& app, std::size_t tile);

void home_screen(tk::Ui& ui, const theme::Palette& palette, app::ChatApp& app, const tk::Rect& centre,
                 const svc::User& me);

}  // namespace chat
