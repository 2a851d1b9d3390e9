/*
 * Draws the signed-out window: a spinner while a session is being checked, else a fixed top bar
 * above a scrolling page with a guest card and an account card. A card's contents are written once
 * as a pass that runs twice, first to measure and then to draw, so the frame can be painted
 * beneath them at the right height. CardLayout carries the vertical position through a pass and
 * must advance equally in both. Typed text, errors and choices live in the app object, and both
 * cards end in its start_sign_in, which is held back while signing_in is set.
 */
#include "welcome/welcome_screen.hpp"

#include <algorithm>
#include <cmath>

#include "bidi_edit/bidi_display.hpp"
#include "i18n/translate.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/scroll_area.hpp"
#include "ui/dialog_host.hpp"
#include "ui/icons.hpp"
#include "ui/person_colors.hpp"
#include "ui/styled_paragraph.hpp"
#include "ui/text_field.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"
#include "welcome/top_bar_buttons.hpp"

namespace welcome {

namespace {

constexpr float kSwatch = 26.0f;
// Distance from one swatch's left edge to the next, which leaves a gap of 8; rows use the same
// step.
constexpr float kSwatchPitch = 34.0f;
// Full height given to a labelled field: the label at the top, the box 22 below it, and the rest
// as the gap to what follows.
constexpr float kFieldBlock = 78.0f;
constexpr float kFieldTop = 22.0f;
constexpr float kButtonHeight = 44.0f;

const tk::FontId kLabelFont = tk::FontId::proportional(13.0f);
const tk::FontId kErrorFont = tk::FontId::proportional(13.5f);

// A card's background, drawn before its contents once its height is known.
void paint_card_frame(const tk::Painter& painter, const tk::Rect& card, const theme::Palette& p) {
  tk::RectShape shadow;
  shadow.rect = card.translate({0.0f, 18.0f});
  shadow.rounding = 18.0f;
  shadow.fill = p.shadow;
  shadow.blur = 40.0f;
  // Painted from back to front: shadow, outer card, then an inner panel set 10 in from the edge.
  painter.add(shadow);
  painter.rect_filled(card, 18.0f, p.raised);
  ui::paint_outline_rect(painter, card, 18.0f, p.border);
  painter.rect_filled(card.shrink(10.0f), 12.0f, p.card);
  ui::paint_outline_rect(painter, card.shrink(10.0f), 12.0f, p.card_border);
}

// Lays a card out from its top; with `draw` off only measures, so the frame can be painted
// under the contents at their final height.
class CardLayout {
 public:
  // Only the card's top-left corner and width are read, never its height, so a pass can run before
  // the height is known.
  CardLayout(tk::Ui& ui, const theme::Palette& p, const tk::Rect& card, bool draw)
      : ui_(ui),
        p_(p),
        x0_(card.min.x + kCardInset),
        y_(card.min.y + kCardInset),
        width_(card.width() - 2.0f * kCardInset),
        draw_(draw) {}

  float x0() const { return x0_; }
  float y() const { return y_; }
  float width() const { return width_; }
  bool drawing() const { return draw_; }
  void skip(float amount) { y_ += amount; }

  void heading(std::string_view title, std::string_view description) {
    // Laid out in both passes because its wrapped height moves y_. The title sits in a fixed 36
    // above it, so it is laid out only for drawing. A description 32 high advances y_ by 36 + 32 +
    // 12 = 80.
    const ui::Galley desc = ui::translated_bidi_galley(ui_.ctx().fonts(), description,
                                                       tk::FontId::proportional(13.5f), p_.text_dim, width_);
    if (draw_) {
      ui_.painter().line_segment({x0_, y_ + 12.0f}, {x0_ + 9.0f, y_ + 12.0f}, tk::Stroke{1.5f, p_.text});
      const ui::Galley t = ui::translated_galley(ui_.ctx().fonts(), title, theme::font_regular(17), p_.text);
      ui_.painter().galley({x0_ + 19.0f, y_ + 12.0f - t->size().y / 2.0f}, t, p_.text);
      ui_.painter().galley({x0_, y_ + 36.0f}, desc, p_.text_dim);
    }
    y_ += 36.0f + desc->size().y + 12.0f;
  }

  // The field's output when drawn (none while measuring).
  std::optional<tk::TextEditOutput> field(std::string_view label, std::string& text, std::string_view hint,
                                          bool password, std::string_view id) {
    std::optional<tk::TextEditOutput> out;
    // The real text field runs only when drawing, so one frame's keys are applied to the text once
    // and its id is used once.
    if (draw_) {
      const ui::Galley l = ui::translated_galley(ui_.ctx().fonts(), label, kLabelFont, p_.text_dim);
      ui_.painter().galley({x0_, y_}, l, p_.text_dim);
      out = ui::bidi_text_field(ui_,
                                tk::Rect::from_min_size({x0_, y_ + kFieldTop}, {width_, ui::kFieldRowHeight}),
                                text, hint, p_, password, id);
    }
    // Outside the test above, so measuring and drawing advance by the same amount.
    y_ += kFieldBlock;
    return out;
  }

  // Wrapped text and the gap after it.
  void text(std::string_view english, const tk::FontId& font, tk::Color32 color, float gap_after) {
    const ui::Galley g = ui::translated_bidi_galley(ui_.ctx().fonts(), english, font, color, width_);
    if (draw_) ui_.painter().galley({x0_, y_}, g, color);
    y_ += g->size().y + gap_after;
  }

  // Does not move y_; the caller skips the button's height and whatever gap it wants.
  bool button(std::string_view id, std::string_view label, bool enabled) {
    bool clicked = false;
    if (draw_) {
      clicked = ui::primary_button(ui_, tk::Rect::from_min_size({x0_, y_}, {width_, kButtonHeight}), id,
                                   label, p_, enabled);
    }
    return clicked;
  }

 private:
  tk::Ui& ui_;
  const theme::Palette& p_;
  float x0_, y_, width_;
  bool draw_;
};

float guest_card_pass(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p, const tk::Rect& card,
                      bool draw) {
  CardLayout c(ui, p, card, draw);
  c.heading("Continue as a guest",
            "No password. This device remembers you, so you come back as the same person here.");
  const auto name = c.field("Your name", app.guest_name, "e.g. Alex", false, "guest-name");

  // With 350 of content width, 10 swatches fit in a row, so the 12 colours take two rows.
  const int per_row = swatches_per_row(c.width());
  float row_top = c.y();
  for (int i = 0; i < 12; ++i) {
    // Counted before the measuring pass leaves the iteration, so both passes end with the same
    // row_top.
    if (i > 0 && i % per_row == 0) row_top += kSwatchPitch;
    if (!draw) continue;
    const tk::Rect square = tk::Rect::from_min_size(
        {c.x0() + static_cast<float>(i % per_row) * kSwatchPitch, row_top}, {kSwatch, kSwatch});
    // The index is part of the id, which keeps the swatches apart under one name. The click is
    // applied before the ring test below, so the new choice gets its ring at once.
    if (ui::clickable_area_text_id(ui, square, "swatch", static_cast<std::uint64_t>(i)).clicked())
      app.guest_color = i;
    if (app.guest_color == i) {
      // Three discs of radius 15, 13 and 11 make a ring 2 wide with a gap of 2 around the chosen
      // colour.
      ui.painter().circle_filled(square.center(), 15.0f, p.text);
      ui.painter().circle_filled(square.center(), 13.0f, p.raised);
    }
    ui.painter().circle_filled(square.center(), 11.0f, ui::person_color(i));
  }
  // From the first row to the last, then 26 for the swatch and 12 of gap. With two rows that is 34
  // + 38 = 72.
  c.skip(row_top - c.y() + 38.0f);

  if (!app.guest_error.empty()) c.text(app.guest_error, kErrorFont, p.danger, 12.0f);
  const bool clicked = c.button("guest-go", "Continue as guest", !app.signing_in);
  // The button's 44 plus a gap of 12.
  c.skip(56.0f);
  c.text("Your guest lives on this device only. Create an account to use it on other devices too.",
         kLabelFont, p.text_faint, 0.0f);
  // Enter in the name field bypasses the button's enabled state, so signing_in is tested again
  // here.
  if (draw && !app.signing_in && (clicked || (name && ui::field_submitted(ui.ctx(), *name))))
    app.start_sign_in(true);
  return c.y() + kCardInset - card.min.y;
}

float account_card_pass(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p, const tk::Rect& card,
                        bool draw) {
  CardLayout c(ui, p, card, draw);
  c.heading("Use an account", "Sign in with your email. Private to you and works on every device.");
  if (draw) {
    const auto tab =
        ui::segmented_tabs(ui, tk::Rect::from_min_size({c.x0(), c.y()}, {c.width(), 42.0f}), "acct-tabs",
                           "Sign in", "Create account", app.creating_account ? 1 : 0, p);
    if (tab) {
      // The error belongs to the attempt made under the other tab, so it goes when the tab
      // changes.
      app.creating_account = *tab == 1;
      app.account_error.clear();
    }
  }
  // The tabs' 42 plus a gap of 12, skipped in both passes although the tabs are drawn in one.
  c.skip(54.0f);
  // Read after the tabs have run, so the fields and the button label follow a switch made in this
  // frame.
  const bool creating = app.creating_account;
  bool entered = false;
  // Collects Enter from whichever field had it. While measuring, the fields return nothing and
  // entered stays false.
  auto note = [&](const std::optional<tk::TextEditOutput>& f) {
    if (f && ui::field_submitted(ui.ctx(), *f)) entered = true;
  };
  note(c.field("Email", app.account_email, "you@example.com", false, "acct-email"));
  if (creating) note(c.field("Name", app.account_name, "", false, "acct-name"));
  note(c.field("Password", app.account_password, "", true, "acct-pass"));
  if (creating) c.text("Password at least 8 characters.", kLabelFont, p.text_faint, 12.0f);
  if (!app.account_error.empty()) c.text(app.account_error, kErrorFont, p.danger, 12.0f);
  const bool clicked = c.button("acct-go", creating ? "Create account" : "Sign in", !app.signing_in);
  c.skip(kButtonHeight);
  if (draw && !app.signing_in && (clicked || entered)) app.start_sign_in(false);
  return c.y() + kCardInset - card.min.y;
}

// Measures the card, paints its frame at that height (or the minimum), then its contents.
template <class Pass>
float card(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p, tk::Vec2 top_left, float width,
           float min_height, Pass pass) {
  // Zero height is enough here, since the passes take only the corner and the width from it.
  const tk::Rect probe = tk::Rect::from_min_size(top_left, {width, 0.0f});
  const float height = std::max(pass(app, ui, p, probe, false), min_height);
  // Has to come between the two passes: it needs the measured height, and the contents must be
  // painted over it.
  paint_card_frame(ui.painter(), tk::Rect::from_min_size(top_left, {width, height}), p);
  pass(app, ui, p, probe, true);
  return height;
}

}  // namespace

// Keeps 24 free on both sides until the column reaches its largest width.
float card_column_width(float area_width) {
  return std::min(area_width - 48.0f, kMaxColumnWidth);
}

int swatches_per_row(float content_width) {
  // The last swatch needs its 26 but no gap after it, so n swatches take 26 + 34 * (n - 1). A
  // width of 94 gives 68 / 34 + 1 = 3, and 93 gives 2. The lower bound of 1 keeps the caller's
  // division and remainder by this number valid in a very narrow card.
  return std::max(1, static_cast<int>(std::floor((content_width - kSwatch) / kSwatchPitch)) + 1);
}

float account_form(app::ChatApp& app, tk::Ui& ui, const tk::Rect& rect, float min_height, bool stacked) {
  const theme::Palette p = theme::Palette::of(app.dark_theme);
  // Only the rectangle's corner and width count; the real height is returned. A stacked card has
  // no neighbour to match, so its minimum is dropped.
  return card(app, ui, p, rect.min, rect.width(), stacked ? 0.0f : min_height, account_card_pass);
}

void welcome_card(tk::Ui& ui, const tk::Rect& rect, app::ChatApp& app) {
  const theme::Palette p = theme::Palette::of(app.dark_theme);
  const float W = rect.width();
  const float C = card_column_width(W);
  const float X = rect.center().x - C / 2.0f;
  tk::Fonts& fonts = ui.ctx().fonts();
  // Takes the full width from the ui even though the contents start at X, the left edge of the
  // centred column.
  auto row = [&](float height) { return ui.allocate_space({W, height}); };

  ui.add_space(28.0f);
  {
    const tk::Rect r = row(32.0f);
    const ui::Galley g =
        ui::translated_galley(fonts, "Online \u00b7 free", tk::FontId::proportional(13), p.text_dim);
    // 30 before the label, where the dot and its halo sit, and 14 after it.
    const tk::Rect pill({X, r.min.y}, {X + g->size().x + 44.0f, r.max.y});
    ui.painter().rect_filled(pill, 16.0f, p.button);
    ui::paint_outline_rect(ui.painter(), pill, 16.0f, p.border);
    ui.painter().circle_filled({X + 16.0f, r.center().y}, 7.0f, ui::color_with_opacity(p.online, 0.22f));
    ui.painter().circle_filled({X + 16.0f, r.center().y}, 4.0f, p.online);
    ui.painter().galley({X + 30.0f, r.center().y - g->size().y / 2.0f}, g, p.text_dim);
  }
  ui.add_space(20.0f);
  {
    tk::TextFormat headline =
        tk::TextFormat::simple(theme::font_regular(C >= kLargeHeadlineColumn ? 52.0f : 40.0f), p.text);
    headline.extra_letter_spacing = -1.0f;
    const ui::StyledParagraph para = ui::styled_paragraph(fonts, {{"Talk and hang out.", headline}}, C);
    const tk::Rect r = row(para.height);
    ui::paint_positioned_galleys(para, ui.painter(), X, r.min.y);
  }
  ui.add_space(14.0f);
  {
    const ui::Galley g = ui::translated_bidi_galley(
        fonts,
        "Groups, channels, direct messages, calls and screen sharing \u2014 right on your desktop, with "
        "notifications even when it's closed.",
        tk::FontId::proportional(17), p.text_dim, std::min(W - 48.0f, 580.0f));
    const tk::Rect r = row(g->size().y);
    ui.painter().galley({X, r.min.y}, g, p.text_dim);
  }
  ui.add_space(28.0f);
  // The cards are painted at absolute positions from here on, and their space is taken from the ui
  // only once their height is known.
  const float T = ui.cursor().y;
  float cards_height = 0.0f;
  if (C >= kSideBySideColumn) {
    const float G = (C - kCardGap) / 2.0f;
    // The guest card goes first because its height is the account card's minimum: a shorter
    // account card is stretched to match, while a taller one keeps its own height.
    const float guest = card(app, ui, p, {X, T}, G, 0.0f, guest_card_pass);
    const float account =
        account_form(app, ui, tk::Rect::from_min_size({X + G + kCardGap, T}, {G, 0.0f}), guest, false);
    cards_height = std::max(guest, account);
  } else {
    const float guest = card(app, ui, p, {X, T}, C, 0.0f, guest_card_pass);
    const float account =
        account_form(app, ui, tk::Rect::from_min_size({X, T + guest + kCardGap}, {C, 0.0f}), 0.0f, true);
    cards_height = guest + kCardGap + account;
  }
  // Reserves what the cards covered plus 40 below them, so the scroll area can reach their end.
  row(cards_height + 40.0f);
}

void signed_out_screen(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app) {
  const tk::Rect area = ui.max_rect();
  ui::paint_dot_grid(ui.painter(), area, p);
  // Returning here leaves out the bar and both forms, so no sign-in can be started from this
  // screen while the session check runs.
  if (app.checking_session) {
    tk::Ui spin =
        ui.child_ui(tk::Rect::from_center_size(area.center(), {24.0f, 24.0f}), tk::Direction::TopDown);
    tk::spinner(spin, 24.0f, p.text_dim);
    return;
  }

  // M is the middle line of the bar, L its width and F its left edge, centred in the window.
  const float M = area.min.y + kTopBarHeight / 2.0f;
  const float L = std::min(area.width() - 48.0f, kMaxTopBarWidth);
  const float F = area.center().x - L / 2.0f;
  ui::paint_logo_ring(ui.painter(), F + 15.0f, M, 30.0f, p.text);
  const ui::Galley chat = ui::translated_galley(ui.ctx().fonts(), "Chat", theme::font_regular(17), p.text);
  ui.painter().galley({F + 42.0f, M - chat->size().y / 2.0f}, chat, p.text);
  // The palette is read again after the theme switch, which may just have changed the theme.
  theme_toggle_button(app, ui, tk::Rect({F + L - 40.0f, M - 20.0f}, {F + L, M + 20.0f}),
                      theme::Palette::of(app.dark_theme));
  // The bar is built from the right: the theme button takes the last 40, this one ends 8 before
  // it, and the link ends 8 before the rectangle returned here, whose width changes with the
  // language.
  const tk::Rect lang = language_toggle_button(app, ui, F + L - 48.0f, M, theme::Palette::of(app.dark_theme));
  website_link_button(ui, lang.min.x - 8.0f, M, theme::Palette::of(app.dark_theme));

  const tk::Rect body({area.min.x, area.min.y + kTopBarHeight}, area.max);
  tk::Ui scroll = ui.child_ui(body, tk::Direction::TopDown);
  tk::ScrollArea(tk::Id("welcome-scroll")).auto_shrink(false).show(scroll, [&](tk::Ui& inner) {
    // welcome_card uses this rectangle for its width and horizontal centre only; the vertical
    // position comes from the scrolled ui's own cursor.
    welcome_card(inner, tk::Rect(inner.max_rect().min, {inner.max_rect().min.x + body.width(), body.max.y}),
                 app);
  });
}

}  // namespace welcome
