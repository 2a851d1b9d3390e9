#pragma once

// The picture viewer: a message's picture as large as the dialog allows (never enlarged), and
// "Open original", which opens the picture's address in the browser.

#include <cstdint>

#include "app/chat_app.hpp"
#include "images/picture_cache.hpp"
#include "images/picture_resize.hpp"
#include "theme/palette.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ui.hpp"

namespace dialogs {

inline constexpr std::uint32_t kViewerPictureSize = 2048;
inline constexpr float kViewerHeightReserve = 220.0f;  // the window height the dialog keeps for itself
inline constexpr float kViewerLoadingHeight = 200.0f;

// The size a picture of that many pixels is shown at in a content width and a window height.
tk::Vec2 viewer_picture_size(images::PixelSize pixels, float width, float window_height);

void picture_viewer_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& palette,
                           images::PictureCache& cache);

}  // namespace dialogs
