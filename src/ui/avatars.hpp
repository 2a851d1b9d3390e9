#pragma once

// Round avatars of people and rounded-square pictures of groups: the picture the service names
// once the picture cache has it, else a disc or square in the person colour with initials. The
// painters never wait for a picture; they ask the cache again each frame.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "images/picture_texture.hpp"
#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/painter.hpp"
#include "toolkit/ui.hpp"
#include "ui/person_colors.hpp"

namespace ui {

inline constexpr std::uint32_t kAvatarPictureSize = 128;

// One or two upper-case letters of a name, or "?".
std::string initials(std::string_view name);

// The size of the initials in an avatar of that diameter: round(diameter × 0.37).
float initials_size(float diameter);
// The name's initials centred on the point in opaque white: in display order, never translated
// (initials that spell "OK" are letters, not the word).
void paint_initials(tk::Fonts& fonts, const tk::Painter& painter, tk::Vec2 center, std::string_view name,
                    const tk::FontId& font);

void paint_avatar(tk::Fonts& fonts, const tk::Painter& painter, float center_x, float center_y,
                  float diameter, const svc::User& user);

// The online or offline dot over an avatar's lower right, on a ring in the colour behind it.
void paint_presence_dot(const tk::Painter& painter, const tk::Rect& avatar, bool online,
                        const theme::Palette& palette, tk::Color32 ring);

struct PictureBlockClicks {
  bool upload = false;
  bool remove = false;
};

// A group's picture with its "Upload picture" / "Change picture" and "Remove" buttons.
PictureBlockClicks picture_block(tk::Ui& ui, const theme::Palette& palette, std::string_view id,
                                 const std::optional<std::string>& source, std::int64_t color,
                                 std::string_view name, bool has_picture);
// The same block for the signed-in person's profile picture, shown as their avatar.
PictureBlockClicks avatar_picture_block(tk::Ui& ui, const theme::Palette& palette, std::string_view id,
                                        const svc::User& user, bool has_picture);

// Paints a ready texture cropped to fill the rectangle with the corner radius.
void paint_picture_cover(const tk::Painter& painter, const tk::Rect& rect, float radius,
                         const images::TextureHandle& texture);

}  // namespace ui
