/*
 * Draws the two panels that float over the current screen and reports what was clicked in them.
 * Each call opens a foreground area at a fixed place, asks for the input on its buttons, paints
 * shapes with text over them, and returns that frame's answer. No state is kept here between
 * calls, so the caller must act on the result at once and decide whether to draw the panel again.
 * Painted strings are put into visual order before layout, the program's own through translation
 * and the caller's name directly.
 */
#include "shell/frame_overlays.hpp"

#include <algorithm>
#include <cmath>

#include "bidi_edit/bidi_display.hpp"
#include "richtext/translated_display.hpp"
#include "toolkit/area.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/widgets.hpp"

namespace app {

namespace {

// A named family when the fonts have it, else the default one.
tk::FontId font(tk::Context& ctx, const char* family, float size) {
  // Looked up first, so a missing family changes the look of the text but not its size setting.
  const auto named = tk::FontFamily::named(family);
  if (ctx.fonts().definitions().families.contains(named)) return {size, named};
  return tk::FontId::proportional(size);
}

// Laid out as a single line, so size() gives the full width of the text, from which the banner
// takes its own width.
std::shared_ptr<const tk::Galley> text(tk::Context& ctx, std::string s, tk::FontId f, tk::Color32 color) {
  return ctx.layout(tk::LayoutJob::simple_singleline(std::move(s), std::move(f), color));
}

void centred_text(const tk::Painter& painter, tk::Vec2 centre, const std::shared_ptr<const tk::Galley>& g,
                  tk::Color32 color) {
  // The painter wants the top-left corner: a 40 by 16 text centred on (100, 50) starts at (80,
  // 42).
  painter.galley(centre - g->size() / 2.0f, g, color);
}

void left_text(const tk::Painter& painter, float left, float centre_y,
               const std::shared_ptr<const tk::Galley>& g, tk::Color32 color) {
  painter.galley({left, centre_y - g->size().y / 2.0f}, g, color);
}

// Alpha is scaled with the colour channels, as a premultiplied colour needs to keep its hue while
// it fades. An opaque colour with red 200 at 0.14 gets red 28 and alpha 36.
tk::Color32 scaled(tk::Color32 c, float factor) {
  auto channel = [factor](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * factor), 0L, 255L));
  };
  return tk::Color32::from_rgba_premultiplied(channel(c.r()), channel(c.g()), channel(c.b()), channel(c.a()));
}

}  // namespace

bool draw_update_banner(tk::Context& ctx, const theme::Palette& palette) {
  // Set inside the callback, which runs before show returns, so the result belongs to this frame.
  bool clicked = false;
  const auto label = text(ctx, richtext::translated_visual("A new version is ready"),
                          tk::FontId::proportional(13.5f), palette.text);
  // The extra 128 points are 34 before the label, a gap of 14, the button's 74 and 6 after it. A
  // 150-point label makes a 278-point banner: the label ends at 184 and the button starts at 198.
  const tk::Vec2 size{label->size().x + 128.0f, 36.0f};
  tk::Area(tk::Id("update-banner"))
      .order(tk::Order::Foreground)
      .fixed_pos({ctx.screen_rect().center().x - size.x / 2.0f, ctx.screen_rect().min.y + 74.0f})
      .fixed_size(size)
      .show(ctx, [&](tk::Ui& ui) {
        const auto r = tk::Rect::from_min_size(ui.max_rect().min, size);
        const auto& p = ui.painter();
        p.shadow(r.translate({0, 8}), 18.0f, palette.shadow, 24.0f);
        p.rect_filled(r, 18.0f, palette.button);
        // Moved in by half the line's width, and the radius with it, so the one-point border stays
        // within the filled shape.
        p.rect_stroke(r.shrink(0.5f), 17.5f, {1.0f, palette.border});
        p.circle_filled({r.min.x + 20.0f, r.center().y}, 4.0f, palette.online);
        left_text(p, r.min.x + 34.0f, r.center().y, label, palette.text);
        const auto button = tk::Rect::from_min_size({r.max.x - 6.0f - 74.0f, r.min.y + 5.0f}, {74.0f, 26.0f});
        const auto response = ui.interact(button, tk::Id("update-restart"), tk::Sense::click_only());
        const auto fill = response.hovered ? (palette.is_dark ? tk::Color32::kWhite : tk::Color32::kBlack)
                                           : palette.primary;
        p.rect_filled(button, 13.0f, fill);
        centred_text(p, button.center(),
                     text(ctx, richtext::translated_visual("Restart"), font(ctx, "regular", 13.5f),
                          palette.on_primary),
                     palette.on_primary);
        richtext::hover_translated(response,
                                   "Restarts the app on the new version (also happens by itself next "
                                   "time you close it)");
        clicked = response.clicked();
      });
  return clicked;
}

int draw_incoming_call_card(tk::Context& ctx, const theme::Palette& palette, const svc::User& caller) {
  int answer = 0;
  const auto screen = ctx.screen_rect();
  // Anchored to the lower left corner: on a screen 760 points high the card's top is at 760 - 20 -
  // 132 = 608.
  const tk::Vec2 pos{screen.min.x + kCallCardMargin, screen.max.y - kCallCardMargin - kCallCardSize.y};
  tk::Area(tk::Id("incoming-call"))
      .order(tk::Order::Foreground)
      .fixed_pos(pos)
      .fixed_size(kCallCardSize)
      .show(ctx, [&](tk::Ui& ui) {
        const auto r = tk::Rect::from_min_size(pos, kCallCardSize);
        const auto& p = ui.painter();
        p.shadow(r.translate({0, 10}), 16.0f, palette.shadow, 30.0f);
        p.rect(r, 16.0f, palette.raised, {1.0f, palette.border});
        p.circle_filled(pos + tk::Vec2{42, 42}, 26.0f, palette.button);
        left_text(p, pos.x + 84.0f, pos.y + 30.0f,
                  text(ctx, bidi::to_visual(caller.name), font(ctx, "medium", 16.0f), palette.text),
                  palette.text);
        left_text(p, pos.x + 84.0f, pos.y + 52.0f,
                  text(ctx, richtext::translated_visual("is calling you…"), tk::FontId::proportional(13.5f),
                       palette.text_dim),
                  palette.text_dim);
        // The 42 points are 16 at each side and 10 between the buttons, so each is (340 - 42) / 2
        // = 149 wide: Decline spans 16 to 165 and Join 175 to 324.
        const float width = (kCallCardSize.x - 42.0f) / 2.0f;
        const float top = r.max.y - 16.0f - 38.0f;
        const auto no = tk::Rect::from_min_size({pos.x + 16.0f, top}, {width, 38.0f});
        const auto yes = tk::Rect::from_min_size({no.max.x + 10.0f, top}, {width, 38.0f});
        // Both buttons are asked for input before they are painted, because their fill depends on
        // the hover state.
        const auto no_r = ui.interact(no, tk::Id("ring-no"), tk::Sense::click_only());
        const auto yes_r = ui.interact(yes, tk::Id("ring-yes"), tk::Sense::click_only());
        p.rect_filled(no, 10.0f, scaled(palette.danger, no_r.hovered ? 0.24f : 0.14f));
        centred_text(p, no.center() + tk::Vec2{8, 0},
                     text(ctx, richtext::translated_visual("Decline"), tk::FontId::proportional(14.5f),
                          palette.danger),
                     palette.danger);
        auto join_fill = palette.online;
        if (yes_r.hovered) {
          // Only the colour channels come from the scaling; alpha is fixed at 230, so the hovered
          // button lets a little of the card through.
          const auto c = scaled(palette.online, 0.9f);
          join_fill = tk::Color32::from_rgba_premultiplied(c.r(), c.g(), c.b(), 230);
        }
        p.rect_filled(yes, 10.0f, join_fill);
        centred_text(
            p, yes.center() + tk::Vec2{8, 0},
            text(ctx, richtext::translated_visual("Join"), font(ctx, "medium", 14.5f), tk::Color32::kWhite),
            tk::Color32::kWhite);
        // The order decides a double click on both: the later test overwrites the earlier one.
        if (no_r.clicked()) answer = 1;
        if (yes_r.clicked()) answer = 2;
      });
  return answer;
}

}  // namespace app
