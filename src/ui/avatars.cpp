/*
 * Draws people and groups as a picture or, when none is ready, as a coloured shape with initials,
 * and adds the upload and remove buttons of a picture block. Both kinds fall back in the same way:
 * ready_picture asks the cache, and without an answer the caller paints person_color and
 * paint_initials. The two picture blocks reserve the same row and differ in what they paint at its
 * left; both then hand the row to block_buttons, which reports clicks and leaves acting on them to
 * the caller.
 */
#include "ui/avatars.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bidi_edit/bidi_display.hpp"
#include "images/picture_cache.hpp"
#include "images/picture_layout.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace ui {

namespace {

constexpr float kBlockHeight = 72.0f;
constexpr float kGroupPictureRounding = 22.0f;
// Measured from the row's left edge: past the 72 wide group picture this leaves a gap of 16.
constexpr float kButtonsLeft = 88.0f;
constexpr float kButtonHalfHeight = 18.0f;

// Lets the images code paint through a tk::Painter by converting its rectangles and texture
// handle; the uv corners pass through unchanged. The painter is held by reference, so an adapter
// must not outlive it.
class TkPicturePainter : public images::PicturePainter {
 public:
  explicit TkPicturePainter(const tk::Painter& painter) : painter_(painter) {}
  void paint_image(const images::Rect& r, const images::UvRect& uv, float radius,
                   const images::TextureHandle& texture) override {
    painter_.add(tk::ImageShape{tk::TextureId{texture.id},
                                tk::Rect::from_min_size({r.x, r.y}, {r.width, r.height}),
                                tk::Rect({uv.x0, uv.y0}, {uv.x1, uv.y1}), tk::Color32::kWhite, radius});
  }

 private:
  const tk::Painter& painter_;
};

// Folds "no source" and "no picture yet" into one empty result, so callers need a single fallback.
// The size requested is the same whatever size is drawn.
std::optional<images::TextureHandle> ready_picture(const std::optional<std::string>& source) {
  if (!source || source->empty()) return std::nullopt;
  return images::image_get_or_request(*source, kAvatarPictureSize);
}

}  // namespace

// Splits at Unicode white space and steps by code point, so runs of spaces make no empty words and
// a surrogate pair is never cut in half. "red green blue" gives "RG", "red" gives "RE", and an
// empty or blank name gives "?".
std::string initials(std::string_view name) {
  const icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())));
  std::vector<icu::UnicodeString> words;
  icu::UnicodeString word;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
    const UChar32 c = u.char32At(i);
    if (u_isUWhiteSpace(c)) {
      if (!word.isEmpty()) words.push_back(word);
      word.remove();
    } else {
      word.append(c);
    }
  }
  // The last word has no white space after it to push it, so it is still pending here.
  if (!word.isEmpty()) words.push_back(word);
  if (words.empty()) return "?";
  // moveIndex32 stops at the end of the string, so asking a one-letter word for two gives just
  // that letter.
  auto first = [](const icu::UnicodeString& w, int32_t count) {
    return w.tempSubString(0, w.moveIndex32(0, count));
  };
  icu::UnicodeString out = words.size() == 1 ? first(words[0], 2) : first(words[0], 1) + first(words[1], 1);
  // The root locale keeps the result the same on every machine; Turkish rules, for one, would turn
  // "i" into a dotted capital.
  out.toUpper(icu::Locale::getRoot());
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

// Rounds to a whole size: a diameter of 64 gives 23.68 and so 24, and 38 gives 14.06 and so 14.
float initials_size(float diameter) {
  return std::round(diameter * 0.37f);
}

void paint_picture_cover(const tk::Painter& painter, const tk::Rect& rect, float radius,
                         const images::TextureHandle& texture) {
  TkPicturePainter adapter(painter);
  images::paint_image_cover(adapter, images::Rect{rect.left(), rect.top(), rect.width(), rect.height()},
                            radius, texture);
}

void paint_initials(tk::Fonts& fonts, const tk::Painter& painter, tk::Vec2 center, std::string_view name,
                    const tk::FontId& font) {
  auto galley = fonts.layout(
      tk::LayoutJob::simple_singleline(bidi::to_visual(initials(name)), font, tk::Color32::kWhite));
  // The size is needed to centre the text, so it is read before the galley is moved into the
  // painter.
  const tk::Rect rect = tk::Align2::center_center().anchor_rect(center, galley->size());
  painter.galley(rect.min, std::move(galley), tk::Color32::kWhite);
}

// A radius of half the side turns the square picture into a circle, so picture and fallback disc
// cover the same area.
void paint_avatar(tk::Fonts& fonts, const tk::Painter& painter, float center_x, float center_y,
                  float diameter, const svc::User& user) {
  const float r = diameter / 2;
  const tk::Vec2 c{center_x, center_y};
  if (const auto picture = ready_picture(user.avatar)) {
    paint_picture_cover(painter, tk::Rect::from_center_size(c, {diameter, diameter}), r, *picture);
    return;
  }
  painter.circle_filled(c, r, person_color(user.color));
  paint_initials(fonts, painter, c, user.name, theme::font_medium(initials_size(diameter)));
}

void paint_presence_dot(const tk::Painter& painter, const tk::Rect& avatar, bool online,
                        const theme::Palette& p, tk::Color32 ring) {
  // Offsets and radii scale from an avatar 38 wide, where k is 1. One 64 wide would give 1.68 and
  // is held at 1.2, so the dot stays modest on large avatars and visible on small ones.
  const float k = std::clamp(avatar.width() / 38.0f, 0.6f, 1.2f);
  const tk::Vec2 c{avatar.right() - 6 * k, avatar.bottom() - 6 * k};
  // The ring goes first; the smaller dot then covers its middle and leaves a rim of 2.5 * k.
  painter.circle_filled(c, 8 * k, ring);
  painter.circle_filled(c, 5.5f * k, online ? p.online : p.offline);
}

namespace {

// Sizes the buttons from the measured width of the translated label, so a longer translation
// widens them. The upload button adds 50 to its text: 36 before it, where the icon sits, and 14
// after.
PictureBlockClicks block_buttons(tk::Ui& ui, const theme::Palette& p, std::string_view id,
                                 const tk::Rect& row, bool has_picture) {
  const tk::FontId font = tk::FontId::proportional(14);
  const std::string_view label = has_picture ? "Change picture" : "Upload picture";
  const float t = translated_galley(ui.ctx().fonts(), label, font, p.text)->size().x;
  const float cy = row.center().y;
  const tk::Rect up({row.left() + kButtonsLeft, cy - kButtonHalfHeight},
                    {row.left() + kButtonsLeft + t + 50, cy + kButtonHalfHeight});
  PictureBlockClicks clicks;
  // Sensing comes before painting because the hover state picks the fill; outline, icon and text
  // then go on top.
  const tk::Response up_r = clickable_area_text_text(ui, up, id, "up");
  ui.painter().rect_filled(up, kButtonRounding, up_r.hovered ? p.hover : p.button);
  paint_outline_rect(ui.painter(), up, kButtonRounding, p.border);
  paint_icon(ui.painter(), Icon::Person, tk::Rect::from_center_size({up.left() + 22, cy}, {15, 15}), p.text,
             1.4f);
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(), {up.left() + 36, cy}, tk::Align2{0.0f, 0.5f},
                              label, font, p.text);
  clicks.upload = up_r.clicked();
  if (has_picture) {
    const float u = translated_galley(ui.ctx().fonts(), "Remove", font, p.text_dim)->size().x;
    const float left = up.right() + 8;
    // Adds 28 to the text but never goes below 84: a text 40 wide gives 84, one 70 wide gives 98.
    const tk::Rect rm({left, up.top()}, {left + std::max(u + 28, 84.0f), up.bottom()});
    const tk::Response rm_r = clickable_area_text_text(ui, rm, id, "rm");
    if (rm_r.hovered) ui.painter().rect_filled(rm, kButtonRounding, p.button);
    richtext::layout_translated(ui.painter(), ui.ctx().fonts(), rm.center(), tk::Align2::center_center(),
                                "Remove", font, p.text_dim);
    clicks.remove = rm_r.clicked();
  }
  return clicks;
}

}  // namespace

PictureBlockClicks picture_block(tk::Ui& ui, const theme::Palette& p, std::string_view id,
                                 const std::optional<std::string>& source, std::int64_t color,
                                 std::string_view name, bool has_picture) {
  const tk::Rect row = ui.allocate_response({ui.available_width(), kBlockHeight}, tk::Sense::hover()).rect;
  const tk::Rect square = tk::Rect::from_min_size(row.min, {kBlockHeight, kBlockHeight});
  if (const auto picture = ready_picture(source)) {
    paint_picture_cover(ui.painter(), square, kGroupPictureRounding, *picture);
  } else {
    // The initials have a fixed size of 24 here; initials_size would give 27 for this square.
    ui.painter().rect_filled(square, kGroupPictureRounding, person_color(color));
    paint_initials(ui.ctx().fonts(), ui.painter(), square.center(), name, theme::font_medium(24));
  }
  return block_buttons(ui, p, id, row, has_picture);
}

PictureBlockClicks avatar_picture_block(tk::Ui& ui, const theme::Palette& p, std::string_view id,
                                        const svc::User& user, bool has_picture) {
  const tk::Rect row = ui.allocate_response({ui.available_width(), kBlockHeight}, tk::Sense::hover()).rect;
  // A disc of 64 centred at 32, 36 touches the row's left edge and leaves 4 above and below it.
  paint_avatar(ui.ctx().fonts(), ui.painter(), row.left() + 32, row.top() + 36, 64, user);
  return block_buttons(ui, p, id, row, has_picture);
}

}  // namespace ui
