// Text fields, avatars and picture blocks, and the flash line.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "images/png_encoder.hpp"
#include "richtext/translated_display.hpp"
#include "scene.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "ui/avatars.hpp"
#include "ui/flash_line.hpp"
#include "ui/popup_host.hpp"
#include "ui/styled_paragraph.hpp"
#include "ui/text_field.hpp"
#include "ui/widgets.hpp"

namespace screens {

namespace {

using tk::Rect;
using tk::Vec2;

constexpr float kMargin = 24.0f;

// Paints at an absolute position and reserves no space, so callers have to leave room for the text
// themselves.
void caption(tk::Ui& ui, Vec2 at, std::string_view text, const theme::Palette& p) {
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(), at, tk::Align2::left_top(), text,
                              tk::FontId::proportional(13), p.text_dim);
}

// Draws five text fields in a column. Their texts are members of the run, so edits last from one
// frame to the next.
class FieldsRun : public SceneRun {
 public:
  void frame(SceneFrame& f) override {
    tk::central_panel(f.ctx, f.palette.bg, 0, [&](tk::Ui& ui) {
      const theme::Palette& p = f.palette;
      float y = kMargin;
      // The table is rebuilt each frame but holds pointers to the member strings, so the fields
      // edit the members and not copies.
      const struct {
        const char* caption;
        std::string* text;
        const char* hint;
        bool password;
        const char* id;
      } rows[] = {
          {"Empty, with its hint", &empty_, "Your name", false, "f-empty"},
          {"English", &english_, "", false, "f-en"},
          {"Hebrew (focused)", &hebrew_, "", false, "f-he"},
          {"Mixed, Hebrew first", &mixed_, "", false, "f-mixed"},
          {"Password", &password_, "Password", true, "f-pw"},
      };
      for (const auto& r : rows) {
        caption(ui, {kMargin, y}, r.caption, p);
        // The field sits 20 points below its caption and is 44 high. With a step of 80 that leaves
        // 16 points before the next caption, and the fifth field ends at 24 + 320 + 64 = 408,
        // inside the 440-point scene.
        ui::bidi_text_field(ui, Rect::from_min_size({kMargin, y + 20}, {360, 44}), *r.text, r.hint, p,
                            r.password, r.id);
        y += 80;
      }
      // Focus is requested on the first frame alone, so later frames do not force it back. The key
      // must stay the same as the id in the Hebrew row, or the focus would go to no field shown
      // here.
      if (f.index == 0) f.ctx.memory().request_focus(ui::WidgetKey("f-he").id());
    });
  }

 private:
  std::string empty_;
  std::string english_ = "Maya Cohen";
  std::string hebrew_ = "\xd7\x9e\xd7\x90\xd7\x99\xd7\x94 \xd7\x9b\xd7\x94\xd7\x9f";
  std::string mixed_ = "\xd7\xa7\xd7\x91\xd7\x95\xd7\xa6\xd7\x94 chess 2026";
  std::string password_ = "secret";
};

// Writes a small gradient picture to the temporary directory and returns its path with a "file:"
// prefix. The static initialiser runs once per process, so later calls and frames reuse the same
// file.
std::string sample_picture() {
  static const std::string source = [] {
    // The process id in the name keeps two processes running at once from writing to the same
    // file.
    const auto file =
        std::filesystem::temp_directory_path() / fmt::format("quorb-screens-face-{}.png", ::getpid());
    images::Picture pic{64, 64, {}};
    for (std::uint32_t y = 0; y < 64; ++y) {
      for (std::uint32_t x = 0; x < 64; ++x) {
        // The largest values are 60 + 63 * 3 = 249 for red and 90 + 63 * 2 = 216 for green, so the
        // casts to a byte do not wrap. A larger picture would need smaller factors.
        pic.rgba.insert(pic.rgba.end(), {static_cast<std::uint8_t>(60 + x * 3),
                                         static_cast<std::uint8_t>(90 + y * 2), 180, 255});
      }
    }
    if (auto png = images::encode_png(pic))
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), png->size());
    return "file:" + file.string();
  }();
  return source;
}

void avatars(tk::Ui& ui, SceneFrame& f) {
  const theme::Palette& p = f.palette;
  caption(ui, {kMargin, kMargin}, "Initials in each person colour", p);
  const char* names[] = {"Ada Lovelace",
                         "Noam",
                         "stra\xc3\x9f"
                         "e",
                         "\xd7\xa9\xd7\xa8\xd7\x94 \xd7\x9c\xd7\x95\xd7\x99",
                         "x",
                         "",
                         "Dana Levi",
                         "Omer Bar",
                         "Lea",
                         "Yoni Tal",
                         "Ron",
                         "Gal Or"};
  // Runs colours 0 to 11 against names that include one word, a non-ASCII Latin letter, Hebrew, a
  // single letter and an empty name. Centres are 48 points apart for circles of 38, and the last,
  // at x = 574, fits the 620-point scene.
  for (int i = 0; i < 12; ++i) {
    svc::User u;
    u.name = names[i];
    u.color = i;
    const Vec2 c{kMargin + 22 + 48.0f * i, kMargin + 46};
    ui::paint_avatar(ui.ctx().fonts(), ui.painter(), c.x, c.y, 38, u);
    ui::paint_presence_dot(ui.painter(), Rect::from_center_size(c, {38, 38}), i % 2 == 0, p, p.bg);
  }
  caption(ui, {kMargin, kMargin + 84}, "Sizes 20, 38, 64 and a picture", p);
  // x is the left edge of the next circle, so each centre is x + d / 2 and the gap is 24 whatever
  // the size. The edges are 34, 78 and 140, and the loop leaves x at 228 for the picture.
  float x = kMargin + 10;
  for (const float d : {20.0f, 38.0f, 64.0f}) {
    svc::User u;
    u.name = "Maya Cohen";
    u.color = 7;
    const Vec2 c{x + d / 2, kMargin + 144};
    ui::paint_avatar(ui.ctx().fonts(), ui.painter(), c.x, c.y, d, u);
    ui::paint_presence_dot(ui.painter(), Rect::from_center_size(c, {d, d}), true, p, p.bg);
    x += d + 24;
  }
  svc::User pictured;
  pictured.name = "Picture";
  pictured.avatar = sample_picture();
  // The offset of 32 is half the 64-point diameter, which continues the row with the same gap.
  ui::paint_avatar(ui.ctx().fonts(), ui.painter(), x + 32, kMargin + 144, 64, pictured);

  // The picture blocks take their place from a ui's layout, unlike the avatars painted above at
  // fixed points, so they get a child ui of their own. It starts at y = 224, 24 points below the
  // largest circle.
  tk::Ui blocks =
      ui.child_ui(Rect::from_min_size({kMargin, kMargin + 200}, {520, 200}), tk::Direction::TopDown);
  ui::picture_block(blocks, p, "s-group", std::nullopt, 2, "Chess club", false);
  blocks.add_space(16);
  svc::User me;
  me.name = "Maya Cohen";
  me.color = 5;
  me.avatar = sample_picture();
  ui::avatar_picture_block(blocks, p, "s-me", me, true);
}

// Draws an imitation dialog card and then the flash line, to show that the flash lies above it.
class FlashRun : public SceneRun {
 public:
  void frame(SceneFrame& f) override {
    tk::central_panel(f.ctx, f.palette.bg, 0, [&](tk::Ui& ui) {
      caption(ui, {kMargin, kMargin}, "The flash line lies over a dialog", f.palette);
      const Rect card = Rect::from_center_size(f.rect.center() + Vec2{0, 20}, {380, 200});
      // The shadow goes first, moved 8 points down, so that the card covers its middle and leaves
      // the rim visible.
      ui.painter().shadow(card.translate({0, 8}), 14, f.palette.shadow, 24);
      ui.painter().rect_filled(card, 14, f.palette.raised);
      ui.painter().border(card, 14, f.palette.border);
    });
    // The flash is made anew each frame, and its own start time is also passed as the last
    // argument. The two times are therefore equal in each frame, and the picture does not depend
    // on how long the run takes.
    std::optional<ui::Flash> flash =
        ui::Flash{"That group invite number doesn't exist", std::chrono::steady_clock::now()};
    ui::show_flash(f.ctx, f.palette, flash, flash->since);
  }
};

// Lays out three sample paragraphs as cards, one below the other. A card's height is known only
// after its text has been laid out, so layout comes first, then the background, then the text.
void paragraphs(tk::Ui& ui, SceneFrame& f) {
  const theme::Palette& p = f.palette;
  // Makes a piece in the medium font and full text colour; body below makes the regular, dimmer
  // kind. A paragraph mixes the two freely, as the third sample does with an address in the
  // middle.
  auto lead = [&](std::string t) {
    return ui::StyledPiece{std::move(t), tk::TextFormat::simple(theme::font_medium(14), p.text)};
  };
  auto body = [&](std::string t) {
    return ui::StyledPiece{std::move(t), tk::TextFormat::simple(tk::FontId::proportional(14), p.text_dim)};
  };
  const float wrap = 300;
  const std::vector<std::vector<ui::StyledPiece>> samples = {
      {lead("Heads up: "),
       body("guests can't verify an e-mail address. Create an account to see your class.")},
      {lead("\xd7\xa9\xd7\x99\xd7\x9e\xd7\x95 \xd7\x9c\xd7\x91: "),
       body("\xd7\x90\xd7\x95\xd7\xa8\xd7\x97\xd7\x99\xd7\x9d \xd7\x9c\xd7\x90 "
            "\xd7\x99\xd7\x9b\xd7\x95\xd7\x9c\xd7\x99\xd7\x9d "
            "\xd7\x9c\xd7\x90\xd7\x9e\xd7\xaa (\xd7\x90) \xd7\x9b\xd7\xaa\xd7\x95\xd7\x91\xd7\xaa QUORB 2026 "
            "\xd7\x95\xd7\x9c\xd7\xa8\xd7\x90\xd7\x95\xd7\xaa \xd7\x90\xd7\xaa "
            "\xd7\x94\xd7\x9b\xd7\x99\xd7\xaa\xd7\x94.")},
      {body("Code sent to "), lead("maya@example.com"), body(". It is valid for ten minutes.")},
  };
  float y = kMargin;
  for (const auto& pieces : samples) {
    // Its height is zero because just the left and right edges are used. The width of 324 is the
    // wrap width plus 12 points of padding on either side.
    const Rect box = Rect::from_min_size({kMargin, y}, {wrap + 24, 0});
    const auto para = ui::styled_paragraph(ui, pieces, wrap);
    // The 24 added to the text height are the 12 points above and below it, matching the offsets
    // used to paint the galleys.
    const Rect card({box.left(), y}, {box.right(), y + para.height + 24});
    ui::paint_card_background(ui.painter(), card, p);
    ui::paint_positioned_galleys(para, ui.painter(), card.left() + 12, card.top() + 12);
    // The next card starts 16 points under this one, so a longer paragraph pushes the later cards
    // down instead of overlapping them.
    y = card.bottom() + 16;
  }
}

// A popup opened from a marked anchor, with a few menu rows standing in for its contents.
class PopupRun : public SceneRun {
 public:
  explicit PopupRun(ui::Popup popup) : popup_(std::move(popup)) {}
  void frame(SceneFrame& f) override {
    tk::central_panel(f.ctx, f.palette.bg, 0, [&](tk::Ui& ui) {
      caption(ui, {kMargin, kMargin}, "The anchor is the ring; the popup keeps 8 points inside the window",
              f.palette);
      // Marks the anchor itself, so that the distance the popup was moved can be seen in the
      // picture.
      ui.painter().circle_stroke({popup_.anchor_x, popup_.anchor_y}, 5, {1.5f, f.palette.accent});
    });
    // popup_ is the unchanging template and popup_open_ the live copy handed to the host. If the
    // live copy has been emptied, it is filled again, so the popup is there on the next frame too.
    if (!popup_open_) popup_open_ = popup_;
    ui::popup_host(f.ctx, f.palette, popup_open_, [&](tk::Ui& ui, ui::Popup&) {
      for (const char* item : {"Copy text", "Reply", "Add reaction", "Delete message"}) {
        const Rect row = ui.allocate_space({ui.available_width(), 34});
        const auto r = ui::clickable_area_text_text(ui, row, "scene-item", item);
        // The hover fill is painted before the label; the other way round it would cover the text.
        if (r.hovered) ui.painter().rect_filled(row, 8, f.palette.hover);
        // The 17 is half the 34-point row height, and the 0.5 alignment centres the text on that
        // line. The two heights have to change together.
        richtext::layout_translated(ui.painter(), ui.ctx().fonts(), row.min + Vec2{12, 17},
                                    tk::Align2{0, 0.5f}, item, tk::FontId::proportional(14), f.palette.text);
      }
    });
  }

 private:
  ui::Popup popup_;
  std::optional<ui::Popup> popup_open_;
};

}  // namespace

void add_parts_scenes(std::vector<Scene>& out) {
  out.push_back({"fields",
                 "text fields: hint, English, Hebrew focused, mixed, password",
                 {420, 440},
                 5,
                 [](tk::Context&, const Variant&) { return std::make_unique<FieldsRun>(); }});
  out.push_back(ui_scene("avatars",
                         "initials in the twelve colours, presence, sizes, a picture, picture blocks",
                         {620, 400}, avatars, 12));
  out.push_back(ui_scene("paragraphs",
                         "styled paragraphs: English, Hebrew with brackets and Latin, mixed pieces",
                         {380, 360}, paragraphs));
  // Anchors are chosen close to the edges of the 600 by 380 scene: 560 leaves 40 points to the
  // right, and 330 leaves 50 below. The emoji picker, at 480 and 330, is short of room in both
  // directions.
  const struct {
    const char* name;
    const char* about;
    ui::Popup popup;
  } popups[] = {
      {"popup-right-edge",
       "a menu opened at the right edge, shifted left",
       {ui::Popup::GroupMenu{1}, 560, 80}},
      {"popup-bottom",
       "a menu opened near the bottom, above its anchor",
       {ui::Popup::MessageMenu{}, 120, 330}},
      {"popup-emoji", "the emoji picker, left of and above its anchor", {ui::Popup::EmojiPicker{}, 480, 330}},
  };
  for (const auto& p : popups) {
    // The popup is copied into the callable because the table is local to this function and gone
    // by the time the scene starts.
    out.push_back({p.name, p.about, {600, 380}, 5, [popup = p.popup](tk::Context&, const Variant&) {
                     return std::make_unique<PopupRun>(popup);
                   }});
  }
  out.push_back({"flash", "the flash pill above a dialog", {640, 400}, 5, [](tk::Context&, const Variant&) {
                   return std::make_unique<FlashRun>();
                 }});
}

}  // namespace screens
