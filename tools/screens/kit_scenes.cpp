// The shared widget kit: the icon sheet, the buttons in each state, the tabs, the section
// headers and the shape helpers.
#include <fmt/format.h>

#include <array>
#include <string>

#include "richtext/translated_display.hpp"
#include "scene.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace screens {

namespace {

using tk::Rect;
using tk::Vec2;

// Lays the shared widgets out by hand at fixed points, mostly with a running y that steps down
// past each caption and row. Each drawing function serves as the body of a scene, and
// add_kit_scenes pairs it with a name, a description and a window size. Scenes with a hovered
// widget draw everything first, then look up the widget's rectangle by its key and move the
// pointer there, so the hover shows in a later frame. The coordinates and the window sizes belong
// together: a new row or column may need a larger scene.
constexpr float kMargin = 24.0f;

// Paints at the given top-left point and takes up no layout space, so callers have to move on past
// the text themselves.
void caption(tk::Ui& ui, Vec2 at, std::string_view text, const theme::Palette& p) {
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(), at, tk::Align2::left_top(), text,
                              tk::FontId::proportional(13), p.text_dim);
}

// Every icon at 13 to 19 points, one row per size, in the text colour; then a row in the accent
// colour and the brand ring at three sizes.
void icon_sheet(tk::Ui& ui, SceneFrame& f) {
  const theme::Palette& p = f.palette;
  constexpr float kCell = 30.0f;
  // The 56 points hold the size captions left of the first cell. Cells therefore start at 80, and
  // 30 icons of 30 points end at 980, inside the scene's width of 1040.
  constexpr float kLeft = kMargin + 56.0f;
  float y = kMargin;
  for (int i = 0; i < ui::kIconCount; ++i) {
    // The half cell together with the 0.5 alignment centres each number over its column: number 0
    // is centred at 95, in the cell from 80 to 110.
    richtext::layout_translated_fmt(ui.painter(), ui.ctx().fonts(), {kLeft + kCell * (i + 0.5f), y},
                                    tk::Align2{0.5f, 0.0f}, fmt::format("{}", i),
                                    tk::FontId::proportional(10), p.text_faint);
  }
  y += 18;
  for (int size = 13; size <= 19; ++size) {
    caption(ui, {kMargin, y + kCell / 2 - 8}, fmt::format("{} pt", size), p);
    for (int i = 0; i < ui::kIconCount; ++i) {
      const Rect cell = Rect::from_min_size({kLeft + kCell * i, y}, {kCell, kCell});
      // The cast relies on the icon values running without gaps from 0 to kIconCount - 1.
      ui::paint_icon(ui.painter(), static_cast<ui::Icon>(i),
                     Rect::from_center_size(cell.center(), {float(size), float(size)}), p.text,
                     ui::kIconStroke);
    }
    y += kCell;
  }
  caption(ui, {kMargin, y + kCell / 2 - 8}, "1.4", p);
  for (int i = 0; i < ui::kIconCount; ++i) {
    const Rect cell = Rect::from_min_size({kLeft + kCell * i, y}, {kCell, kCell});
    ui::paint_icon(ui.painter(), static_cast<ui::Icon>(i), Rect::from_center_size(cell.center(), {16, 16}),
                   p.accent, 1.4f);
  }
  // y is 298 from here on: 42 below the numbers, plus seven size rows and the accent row of 30
  // each, plus a gap of 16.
  y += kCell + 16;
  float x = kLeft + 20;
  for (const float size : {24.0f, 32.0f, 64.0f}) {
    ui::paint_logo_ring(ui.painter(), x, y + 32, size, p.text);
    // Each step is the ring's own size plus 40, so x runs through 100, 164 and 236, and the wide
    // rectangle starts at 340. The rectangle's middle, y + 32, is the height given to the rings.
    x += size + 40;
  }
  // A wide rectangle: the icon stays square and centred in it.
  const Rect wide = Rect::from_min_size({x, y + 12}, {80, 40});
  ui::paint_outline_rect(ui.painter(), wide, 0, p.border);
  ui::paint_icon(ui.painter(), ui::Icon::Gear, wide, p.text, ui::kIconStroke);
}

// Which button the pointer rests on, for the hover scenes.
enum class Hover { None, Icon, Outline, Primary, Disabled };

// The buttons are the same in all hover scenes; only the pointer differs. Clicks are ignored, as
// the return values aren't used.
void buttons(tk::Ui& ui, SceneFrame& f, Hover hover) {
  const theme::Palette& p = f.palette;
  float y = kMargin;
  caption(ui, {kMargin, y}, "Icon buttons", p);
  y += 22;
  const std::array icons = {ui::Icon::Plus,          ui::Icon::Gear,   ui::Icon::Close,
                            ui::Icon::Mic,           ui::Icon::MicOff, ui::Icon::Headphones,
                            ui::Icon::HeadphonesOff, ui::Icon::Smiley};
  for (std::size_t i = 0; i < icons.size(); ++i) {
    const Rect r = Rect::from_min_size({kMargin + 40.0f * i, y}, {32, 32});
    // All eight share one key name, and the index tells them apart. Index 1, the gear, is the one
    // the hover scene points at.
    ui::icon_button_keyed(ui, r, "kit-icon", i, icons[i], p.text_dim, p.hover, 8, 18);
  }
  y += 52;
  caption(ui, {kMargin, y}, "Outline buttons", p);
  y += 22;
  ui::outline_button(ui, Rect::from_min_size({kMargin, y}, {150, 40}), "kit-outline", "Cancel", p);
  // The same key name as its neighbour, with a 2 added to keep the two ids apart; the hover scene
  // uses the key without a number.
  ui::outline_button_keyed(ui, Rect::from_min_size({kMargin + 170, y}, {200, 40}), "kit-outline", 2,
                           "Copy invite link", p);
  y += 60;
  caption(ui, {kMargin, y}, "Primary buttons", p);
  y += 22;
  ui::primary_button(ui, Rect::from_min_size({kMargin, y}, {180, 46}), "kit-primary", "Continue", p, true);
  // The last argument turns this button off, and its key with the 2 is the target of the disabled
  // hover scene.
  ui::primary_button_keyed(ui, Rect::from_min_size({kMargin + 200, y}, {180, 46}), "kit-primary", 2, "Verify",
                           p, false);
  y += 70;
  caption(ui, {kMargin, y}, "Clickable area (outlined here; it paints nothing)", p);
  y += 22;
  const Rect area = Rect::from_min_size({kMargin, y}, {380, 36});
  ui::paint_outline_rect(ui.painter(), area, 6, p.border);
  ui::clickable_area_text_id(ui, area, "kit-area", 1);

  // Rectangles are known from the frame after a widget is first drawn; moving there again is harmless.
  if (hover != Hover::None) {
    // These keys must match the ones used for drawing above. If one is renamed on one side only,
    // no rectangle is found, the pointer stays away and the picture shows a button at rest without
    // any error. Disabled is the case left for the last branch.
    const ui::WidgetKey key = hover == Hover::Icon      ? ui::WidgetKey("kit-icon", 1)
                              : hover == Hover::Outline ? ui::WidgetKey("kit-outline")
                              : hover == Hover::Primary ? ui::WidgetKey("kit-primary")
                                                        : ui::WidgetKey("kit-primary", 2);
    if (const auto r = f.ctx.widget_rect(key.id())) f.move(r->center());
  }
}

void tabs(tk::Ui& ui, SceneFrame& f) {
  const theme::Palette& p = f.palette;
  float y = kMargin;
  caption(ui, {kMargin, y}, "First segment selected", p);
  y += 22;
  ui::segmented_tabs(ui, Rect::from_min_size({kMargin, y}, {320, 44}), "kit-tabs", "Guest", "Account", 0, p);
  y += 64;
  caption(ui, {kMargin, y}, "Second selected, pointer over the first", p);
  y += 22;
  // Each strip needs its own key name, because the segments are numbered from 0 within a strip and
  // would otherwise share ids.
  ui::segmented_tabs(ui, Rect::from_min_size({kMargin, y}, {320, 44}), "kit-tabs2", "Sign in",
                     "Create account", 1, p);
  y += 64;
  caption(ui, {kMargin, y}, "Narrow", p);
  y += 22;
  ui::segmented_tabs(ui, Rect::from_min_size({kMargin, y}, {180, 36}), "kit-tabs3", "Text", "Voice", 0, p);
  // Segment 0 of the second strip, where segment 1 is the selected one, so the picture shows hover
  // on an unselected segment.
  if (const auto r = f.ctx.widget_rect(ui::WidgetKey("kit-tabs2", 0).id())) f.move(r->center());
}

void headers(tk::Ui& ui, SceneFrame& f) {
  const theme::Palette& p = f.palette;
  const Rect card = Rect::from_min_size({kMargin, kMargin}, {280, 300});
  ui::paint_card_background(ui.painter(), card, p);
  // The child area covers the card and stacks downwards, so headers and lines place themselves,
  // unlike the hand-set rows elsewhere in the kit.
  tk::Ui list = ui.child_ui(card, tk::Direction::TopDown);
  const char* names[] = {"Text channels", "Voice channels", "Direct messages"};
  for (int i = 0; i < 3; ++i) {
    // Only the first header is drawn as first. The outline around the returned rectangle makes the
    // difference in spacing visible.
    const Rect row = ui::section_header(list, p, names[i], i == 0);
    ui::paint_outline_rect(ui.painter(), row, 0, p.border);
    for (int k = 0; k < 2; ++k) {
      // The space is taken before the caption is painted, since a caption takes none; without it
      // the lines would land on top of each other.
      const Rect line = list.allocate_space({list.available_width(), 28});
      caption(list, line.min + Vec2{18, 6}, k == 0 ? "general" : "random", p);
    }
  }
  (void)f;
}

void shapes(tk::Ui& ui, SceneFrame& f) {
  const theme::Palette& p = f.palette;
  const Rect grid = Rect::from_min_size({kMargin, kMargin}, {260, 180});
  ui.painter().rect_filled(grid, 12, p.bg);
  ui::paint_dot_grid(ui.painter(), grid, p);
  ui::paint_outline_rect(ui.painter(), grid, 12, p.border);
  caption(ui, grid.min + Vec2{12, grid.height() + 6}, "Dot grid", p);

  // The grid ends at 284, so the card at 314 leaves a gap of 30 and ends at 534, inside the
  // scene's width of 640.
  const Rect card = Rect::from_min_size({kMargin + 290, kMargin}, {220, 120});
  ui::paint_card_background(ui.painter(), card, p);
  caption(ui, card.min + Vec2{12, card.height() + 6}, "Card", p);

  float x = kMargin;
  const float y = kMargin + 230;
  // Covers a square corner, a rounding below one point and two ordinary ones. The boxes start at
  // 24, 134, 244 and 354, which leaves x at 464 for the shadow sample.
  for (const float r : {0.0f, 0.3f, 6.0f, 12.0f}) {
    const Rect box = Rect::from_min_size({x, y}, {90, 60});
    ui::paint_outline_rect(ui.painter(), box, r, p.border_strong);
    caption(ui, box.min + Vec2{8, 66}, fmt::format("r {}", r), p);
    x += 110;
  }
  const Rect lifted = Rect::from_min_size({x + 10, y}, {120, 46});
  // The shadow goes in before the fill, so the box covers the part that falls under it.
  ui.painter().add(ui::button_shadow_shape(lifted, 10, p, 6, 20));
  ui.painter().rect_filled(lifted, 10, p.raised);
  // Uses the same offset of 66 as the taller boxes, so that all captions in the row line up.
  caption(ui, lifted.min + Vec2{8, 66}, "Shadow", p);
  (void)f;
}

}  // namespace

void add_kit_scenes(std::vector<Scene>& out) {
  out.push_back(ui_scene("icons", "all 30 icons at 13 to 19 points, the 1.4 stroke and the brand ring",
                         {1040, 400}, icon_sheet));
  const struct {
    const char* name;
    const char* about;
    Hover hover;
  } button_scenes[] = {
      {"buttons", "icon, outline and primary buttons at rest, a disabled primary", Hover::None},
      {"buttons-hover-icon", "the pointer over an icon button", Hover::Icon},
      {"buttons-hover-outline", "the pointer over an outline button", Hover::Outline},
      {"buttons-hover-primary", "the pointer over an enabled primary button", Hover::Primary},
      {"buttons-hover-disabled", "the pointer over a disabled primary button", Hover::Disabled},
  };
  for (const auto& b : button_scenes) {
    // The hover value is copied into the callback because the table is local to this function and
    // is gone by the time a scene is drawn.
    out.push_back(ui_scene(b.name, b.about, {520, 340},
                           [hover = b.hover](tk::Ui& ui, SceneFrame& f) { buttons(ui, f, hover); }));
  }
  out.push_back(ui_scene("tabs", "two-segment tabs, each segment selected, one hovered", {420, 300}, tabs));
  out.push_back(ui_scene("headers", "list section headers (first and later) in a card", {340, 360}, headers));
  out.push_back(ui_scene("shapes", "dot grid, card, 1-point outlines by rounding and the button shadow",
                         {640, 360}, shapes));
}

}  // namespace screens
