/*
 * Answers yes-or-no and value questions from the input and memory held by a toolkit context, and
 * converts data between the toolkit and the image, bidi and tooltip code. The queries keep no
 * state and change nothing in the context. Picture loaders reach the toolkit through an adapter
 * that holds a context handle and forwards each upload to the free upload function, which maps the
 * options, loads the texture and returns a handle that shares ownership of it.
 */
#include "ui/input_queries.hpp"

#include <algorithm>

#include "toolkit/layout_job.hpp"
#include "toolkit/widgets.hpp"

namespace ui {

bool pointer_clicked(const tk::Context& ctx, tk::PointerButton button) {
  return ctx.input().pointer_clicked(button);
}

bool pointer_any_pressed(const tk::Context& ctx) {
  return ctx.input().pointer_any_pressed();
}

bool pointer_any_released(const tk::Context& ctx) {
  return ctx.input().pointer_any_released();
}

bool enter_pressed(const tk::Context& ctx) {
  return ctx.input().key_pressed(tk::Key::Enter);
}

bool escape_pressed(const tk::Context& ctx) {
  return ctx.input().key_pressed(tk::Key::Escape);
}

bool shift_held(const tk::Context& ctx) {
  return ctx.input().modifiers().shift;
}

bool files_hovering(const tk::Context& ctx) {
  return !ctx.input().hovered_files().empty();
}

bool window_focused(const tk::Context& ctx) {
  return ctx.input().focused();
}

float current_pixels_per_point(const tk::Context& ctx) {
  return ctx.pixels_per_point();
}

std::vector<std::string> dropped_file_paths(const tk::Context& ctx) {
  std::vector<std::string> out;
  for (const auto& f : ctx.input().dropped_files()) {
    if (!f.path.empty()) out.push_back(f.path);
  }
  return out;
}

bool has_focus(const tk::Context& ctx, tk::Id id) {
  return ctx.memory().has_focus(id);
}

bool nothing_focused(const tk::Context& ctx) {
  return !ctx.memory().focused().has_value();
}

// The key must be the one the popup host shows its area under, or the lookup finds no size and the
// host keeps using its first-frame guess.
std::optional<tk::Rect> popup_area_rect(const tk::Context& ctx) {
  return ctx.memory().area_rect(tk::Id(kPopupAreaKey));
}

std::optional<tk::Rect> dialog_area_rect(const tk::Context& ctx) {
  return ctx.memory().area_rect(tk::Id(kDialogAreaKey));
}

namespace {

tk::TextureFilter to_tk(images::TextureFilter f) {
  return f == images::TextureFilter::Nearest ? tk::TextureFilter::Nearest : tk::TextureFilter::Linear;
}

// Clamping is also the result for a value outside the enumeration, since the shared return follows
// the switch.
tk::TextureWrap to_tk(images::TextureWrap w) {
  switch (w) {
    case images::TextureWrap::Repeat: return tk::TextureWrap::Repeat;
    case images::TextureWrap::MirroredRepeat: return tk::TextureWrap::MirroredRepeat;
    case images::TextureWrap::ClampToEdge: break;
  }
  return tk::TextureWrap::ClampToEdge;
}

class LoaderToolkit : public images::ToolkitContext {
 public:
  explicit LoaderToolkit(tk::ContextHandle ctx) : ctx_(std::move(ctx)) {}
  images::TextureHandle upload_picture_texture(std::string_view name, const images::Picture& picture,
                                               const images::TextureOptions& options) override {
    // The ui:: qualifier is needed: inside the class the plain name finds this member, which hides
    // the free function with the extra context parameter.
    return ui::upload_picture_texture(ctx_, name, picture, options);
  }
  void request_repaint() override { ctx_.request_repaint(); }

 private:
  tk::ContextHandle ctx_;
};

}  // namespace

images::TextureHandle upload_picture_texture(const tk::ContextHandle& ctx, std::string_view name,
                                             const images::Picture& picture,
                                             const images::TextureOptions& options) {
  tk::TextureManager* textures = ctx.textures();
  // Without a texture manager, or when the load below fails, the caller gets a default handle with
  // no keep_alive, so it must check before drawing.
  if (!textures) return {};
  tk::ColorImage image{picture.width, picture.height, picture.rgba};
  const tk::TextureOptions o{to_tk(options.magnification), to_tk(options.minification), to_tk(options.wrap),
                             options.mipmaps};
  tk::TextureHandle handle = textures->load(std::string(name), std::move(image), o);
  if (!handle) return {};
  images::TextureHandle out;
  // The id and size are copied out first, because the handle is moved into keep_alive afterwards
  // and must not be read again.
  out.id = handle.id().value;
  out.size = {handle.width(), handle.height()};
  // The texture lives while the cache entry holds this.
  out.keep_alive = std::make_shared<tk::TextureHandle>(std::move(handle));
  return out;
}

std::shared_ptr<images::ToolkitContext> picture_loader_toolkit(tk::ContextHandle ctx) {
  return std::make_shared<LoaderToolkit>(std::move(ctx));
}

// With indices {4, 3} and rtl true, the slots gain {4, true} and {3, true} after what they already
// held. The caller's vector is left empty and can be filled again for the next run.
void collect_char_levels(std::vector<std::uint64_t>&& indices, bool rtl,
                         std::vector<bidi::VisualSlot>& slots) {
  slots.reserve(slots.size() + indices.size());
  for (const std::uint64_t i : indices) slots.push_back({i, rtl});
  indices.clear();
}

void tooltip_contents(tk::Ui& ui, const std::string& text) {
  const float width = ui.style().spacing.tooltip_width;
  tk::label_job(
      ui, tk::LayoutJob::simple(text, tk::FontId::proportional(14.0f), ui.visuals().text_color(), width));
}

}  // namespace ui
