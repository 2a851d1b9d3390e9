#pragma once

// The questions screens ask about the current frame (keys, pointer, files, focus, where last
// frame's popup and dialog areas lay) and what they hand the toolkit (picture textures, style
// tweaks, tooltip contents). Each is a thin name over the toolkit; the UI thread calls all of
// them except upload_picture_texture, which the picture loaders call from their own threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bidi_edit/bidi_display.hpp"
#include "images/picture_texture.hpp"
#include "theme/visuals.hpp"
#include "toolkit/context.hpp"
#include "toolkit/ui.hpp"

namespace ui {

// The keys of the two areas placed by their previous frame's size.
inline constexpr std::string_view kPopupAreaKey = "pop";
inline constexpr std::string_view kDialogAreaKey = "dialog";

// A completed click of that button this frame, anywhere in the window.
bool pointer_clicked(const tk::Context& ctx, tk::PointerButton button);
bool pointer_any_pressed(const tk::Context& ctx);
bool pointer_any_released(const tk::Context& ctx);
// A key-down of Enter / Escape this frame; auto-repeats count.
bool enter_pressed(const tk::Context& ctx);
bool escape_pressed(const tk::Context& ctx);
bool shift_held(const tk::Context& ctx);
bool files_hovering(const tk::Context& ctx);
bool window_focused(const tk::Context& ctx);
float current_pixels_per_point(const tk::Context& ctx);
// Paths of the items dropped this frame, in delivery order; items without a path are skipped.
std::vector<std::string> dropped_file_paths(const tk::Context& ctx);

bool has_focus(const tk::Context& ctx, tk::Id id);
bool nothing_focused(const tk::Context& ctx);

// The area's rectangle in the previous frame; none on the first frame it is shown.
std::optional<tk::Rect> popup_area_rect(const tk::Context& ctx);
std::optional<tk::Rect> dialog_area_rect(const tk::Context& ctx);

// Registers a decoded picture as a texture; any thread. The pixels reach the graphics card when
// the next frame is painted. A picture whose size does not match its pixels gives an empty handle.
images::TextureHandle upload_picture_texture(const tk::ContextHandle& ctx, std::string_view name,
                                             const images::Picture& picture,
                                             const images::TextureOptions& options);

// The toolkit as the picture cache's loaders see it.
std::shared_ptr<images::ToolkitContext> picture_loader_toolkit(tk::ContextHandle ctx);

// Floating scroll bars, no gaps between widgets, labels not selectable (the theme owns it).
using theme::apply_style_tweaks;

// Appends one slot per index, in order, all with the same direction; the indices are used up.
void collect_char_levels(std::vector<std::uint64_t>&& indices, bool rtl,
                         std::vector<bidi::VisualSlot>& slots);

// A hover tooltip's contents: one label at most the toolkit's tooltip width wide.
void tooltip_contents(tk::Ui& ui, const std::string& text);

}  // namespace ui
