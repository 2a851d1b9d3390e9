/*
 * Stacks the home view from top to bottom. Each section first measures its text, then reserves a
 * row as wide as the whole centre, then paints at absolute positions inside the content column.
 * The order of calls in home_screen is therefore the order on screen, and each height has to be
 * known before its row is reserved. The column's left edge and width are computed once and passed
 * to every section, so they all line up. Tile and note clicks are sensed while drawing and acted
 * on only after that section has been painted.
 */
#include "chat/home_screen.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "chat/class_list.hpp"
#include "dialogs/menus.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/styled_paragraph.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kTopSpace = 36.0f;
constexpr float kPillRow = 32.0f;
constexpr float kPillRounding = 16.0f;
// The text starts 30 points in, past the dot, which leaves 14 points to its right: a 120-point
// text gives a 164-point pill.
constexpr float kPillExtra = 44.0f;  // dot and padding around the text
constexpr float kGreetingGap = 18.0f;
constexpr float kTilesGap = 24.0f;
constexpr float kTileRounding = 12.0f;
constexpr float kTilePad = 16.0f;
constexpr float kIconBox = 36.0f;
constexpr float kTileTitleTop = 64.0f;
constexpr float kTileTextTop = 86.0f;
// Comes to 16 points, so a tile is its tallest description plus 102 and outgrows the 120-point
// minimum once a description is taller than 18.
constexpr float kTileTextBelow = 102.0f - kTileTextTop;  // room under the tallest description
constexpr float kNoteGap = 18.0f;
// The text starts 34 points from the box's left edge, which leaves 14 on the right. kNoteExtra
// likewise splits into 14 above and 14 below.
constexpr float kNoteTextInset = 48.0f;
constexpr float kNoteExtra = 28.0f;
constexpr float kBottomSpace = 30.0f;
constexpr int kSettingsAccountTab = 1;  // of Profile, Account, Notifications

void status_pill(tk::Ui& ui, const theme::Palette& p, const HomeColumn& col, float row_width,
                 const svc::User& me) {
  const ui::Galley text = ui::translated_galley_string(
      ui.ctx().fonts(), fmt::format("Online as @{}", me.handle), tk::FontId::proportional(13), p.text_dim);
  const tk::Rect row = ui.allocate_space({row_width, kPillRow});
  const float x = col.left, mid = row.center().y;
  const tk::Rect pill({x, row.top()}, {x + text->size().x + kPillExtra, row.bottom()});
  ui.painter().rect_filled(pill, kPillRounding, p.button);
  ui::paint_outline_rect(ui.painter(), pill, kPillRounding, p.border);
  ui.painter().circle_filled({x + 16, mid}, 4.0f, p.online);
  ui.painter().galley({x + 30, mid - text->size().y / 2}, text, p.text_dim);
}

void greeting(tk::Ui& ui, const theme::Palette& p, const HomeColumn& col, float row_width,
              const svc::User& me) {
  const ui::StyledParagraph para = ui::styled_paragraph(
      ui, {{fmt::format("Hi, {}.", me.name), tk::TextFormat::simple(theme::font_regular(38), p.text)}},
      col.width);
  const tk::Rect row = ui.allocate_space({row_width, para.height});
  ui::paint_positioned_galleys(para, ui.painter(), col.left, row.top());
}

// Works in two passes, because all tiles share one height: the first lays out every description to
// find the tallest, the second places and paints the tiles.
void tiles(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const HomeColumn& col, float row_width) {
  tk::Fonts& fonts = ui.ctx().fonts();
  const TileGrid grid = tile_grid(col.width);
  const float T = grid.tile_width;
  std::vector<ui::Galley> descriptions;
  float tallest = 0.0f;
  for (const HomeTile& tile : kHomeTiles) {
    // Kept in kHomeTiles order, so the drawing pass finds each text under the tile's own index.
    descriptions.push_back(ui::translated_bidi_galley(
        fonts, tile.description, tk::FontId::proportional(13.5f), p.text_dim, T - 2 * kTilePad));
    tallest = std::max(tallest, descriptions.back()->size().y);
  }
  const float H = std::max(kHomeTileMinHeight, tallest + kTileTextTop + kTileTextBelow);
  // Every row counts a gap, the last one too, so two rows of 120-point tiles reserve 260 points
  // and 10 of them lie below the tiles.
  const tk::Rect block = ui.allocate_space({row_width, static_cast<float>(grid.rows) * (H + kHomeTileGap)});

  // Held until the loop ends, so the action changes the app only after every tile has been drawn.
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < kHomeTiles.size(); ++i) {
    const auto c = static_cast<std::size_t>(grid.columns);
    // Tiles fill row by row: with two columns, tile 2 lands in column 0 of row 1. This rectangle
    // stays put on hover and only the painted one moves; if the sensed area rose too, a pointer on
    // the bottom edge would lose the tile and make it flicker.
    const tk::Rect sensed =
        tk::Rect::from_min_size({col.left + static_cast<float>(i % c) * (T + kHomeTileGap),
                                 block.top() + static_cast<float>(i / c) * (H + kHomeTileGap)},
                                {T, H});
    const tk::Response r = ui::clickable_area_text_id(ui, sensed, "tile", i);
    if (r.clicked()) clicked = i;
    // A hovered tile lifts by a point.
    const tk::Rect tile = r.hovered ? sensed.translate({0, -1}) : sensed;
    const tk::Painter& painter = ui.painter();
    painter.rect_filled(tile, kTileRounding, p.raised);
    ui::paint_outline_rect(painter, tile, kTileRounding, r.hovered ? p.border_focus : p.border);
    const tk::Rect box =
        tk::Rect::from_min_size(tile.min + tk::Vec2{kTilePad, kTilePad}, {kIconBox, kIconBox});
    painter.rect_filled(box, 11.0f, p.button);
    ui::paint_icon(painter, kHomeTiles[i].icon, tk::Rect::from_center_size(box.center(), {17, 17}), p.text,
                   1.5f);
    richtext::layout_translated(painter, fonts, tile.min + tk::Vec2{kTilePad, kTileTitleTop},
                                tk::Align2::left_top(), kHomeTiles[i].title, theme::font_medium(15.5f),
                                p.text);
    painter.galley(tile.min + tk::Vec2{kTilePad, kTileTextTop}, descriptions[i], p.text_dim);
  }
  if (clicked) run_home_tile(app, *clicked);
}

// The link piece is only styled as a link; the click area is the whole box in note_box. Every
// value but Guest gets the verify text, so the caller has to rule out None first, as home_screen
// does.
std::vector<ui::StyledPiece> note_pieces(HomeNote note, const theme::Palette& p) {
  const tk::FontId body = tk::FontId::proportional(14);
  tk::TextFormat link = tk::TextFormat::simple(body, p.link);
  link.underline = tk::Stroke{1.0f, p.link};
  if (note == HomeNote::Guest) {
    return {{"You're a guest. ", tk::TextFormat::simple(theme::font_medium(14), p.text)},
            {"This device remembers you \u2014 on another device you'll start over. ",
             tk::TextFormat::simple(body, p.text_dim)},
            {"Create an account", link},
            {" to keep everything \u2014 your groups and messages come with you.",
             tk::TextFormat::simple(body, p.text_dim)}};
  }
  return {{"Verify your school email to see your class. ", tk::TextFormat::simple(body, p.text)},
          {"Send me a code", link}};
}

void note_box(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const HomeColumn& col, float row_width,
              HomeNote note) {
  ui.add_space(kNoteGap);
  const float B = std::min(col.width, kHomeNoteMaxWidth);
  const ui::StyledParagraph para = ui::styled_paragraph(ui, note_pieces(note, p), B - kNoteTextInset);
  const tk::Rect row = ui.allocate_space({row_width, para.height + kNoteExtra});
  const tk::Rect box({col.left, row.top()}, {col.left + B, row.bottom()});
  // The two notes use different ids, so one's interaction state is not taken for the other's.
  const bool clicked =
      ui::clickable_area(ui, box, note == HomeNote::Guest ? "guest-note" : "verify-note").clicked();
  ui::paint_card_background(ui.painter(), box, p);
  ui.painter().circle_filled({box.left() + 20, box.top() + 23}, 4.0f, p.accent);
  ui::paint_positioned_galleys(para, ui.painter(), box.left() + 34, box.top() + 14);
  if (!clicked) return;
  if (note == HomeNote::Guest) {
    dialogs::open_settings(app, kSettingsAccountTab);
    return;
  }
  // A fresh form replaces whatever an earlier check left behind before the dialog that goes with
  // it opens.
  app.email_check = app::EmailCheckForm{};
  app.dialog = ui::Dialog(ui::Dialog::CheckEmail{});
  // The dialog itself says a code is on its way; no flash on top of it.
  app.start_resend_code(true);
}

}  // namespace

HomeColumn home_column(float centre_left, float centre_width) {
  HomeColumn col;
  // A 600-point centre gets 30 points on each side and 540 of content; 200 is raised to 18, and
  // 1200 is held at 48 instead of 60.
  col.inset = std::min(48.0f, std::max(18.0f, 0.05f * centre_width));
  col.left = centre_left + col.inset;
  col.width = centre_width - 2 * col.inset;
  return col;
}

TileGrid tile_grid(float content_width) {
  TileGrid g;
  // n columns need n * 220 + (n - 1) * 10 points; adding one gap to the width makes that a plain
  // division by 230. At 680 points it gives exactly 3 columns of 220, at 679 only 2.
  const float fit = std::floor((content_width + kHomeTileGap) / (kHomeTileMinWidth + kHomeTileGap));
  // A NaN width fails both comparisons and keeps one column.
  g.columns = fit >= 3.0f ? 3 : fit >= 2.0f ? 2 : 1;
  g.tile_width =
      (content_width - static_cast<float>(g.columns - 1) * kHomeTileGap) / static_cast<float>(g.columns);
  const int n = static_cast<int>(kHomeTiles.size());
  // Division rounded up: three tiles in two columns take 4 / 2 = 2 rows.
  g.rows = (n + g.columns - 1) / g.columns;
  return g;
}

HomeNote home_note(const svc::User& me) {
  // Tested first, so a guest gets the guest note whatever their address. Below, the address is
  // checked for presence before it is read, and a user without one gets no note.
  if (me.guest) return HomeNote::Guest;
  if (!me.verified && me.mail && app::is_school_mail(*me.mail)) return HomeNote::Verify;
  return HomeNote::None;
}

// The cases follow the positions in kHomeTiles, so reordering that table means changing them too.
// Any other index does nothing.
void run_home_tile(app::ChatApp& app, std::size_t tile) {
  switch (tile) {
    case 0:
    case 1: {
      ui::Dialog::AddGroup form;
      form.tab = tile == 0 ? 0 : 1;
      app.dialog = ui::Dialog(std::move(form));
      break;
    }
    case 2:
      app.dialog = ui::Dialog(ui::Dialog::NewMessage{});
      app.last_user_search.clear();
      break;
    default: break;
  }
}

// `me` is read again after the tiles may have acted on `app`, so it must not refer to anything
// those actions replace.
void home_screen(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const tk::Rect& centre,
                 const svc::User& me) {
  const HomeColumn col = home_column(centre.left(), centre.width());
  const float W = centre.width();
  ui.add_space(kTopSpace);
  status_pill(ui, p, col, W, me);
  ui.add_space(kGreetingGap);
  greeting(ui, p, col, W, me);
  ui.add_space(kTilesGap);
  tiles(ui, p, app, col, W);
  // A copy, so the section holds no reference into the group list while it acts.
  if (const svc::Server* group = class_group(app)) {
    const svc::Server copy = *group;
    class_section(ui, p, app, copy, me.id, col.left, col.width, W);
  }
  if (const HomeNote note = home_note(me); note != HomeNote::None) note_box(ui, p, app, col, W, note);
  ui.add_space(kBottomSpace);
}

}  // namespace chat
