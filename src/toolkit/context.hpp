#pragma once

// The toolkit context of one window: frames, layers, input, fonts, textures, and the handle other threads
// use.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "toolkit/fonts.hpp"
#include "toolkit/input.hpp"
#include "toolkit/input_state.hpp"
#include "toolkit/long_touch.hpp"
#include "toolkit/memory.hpp"
#include "toolkit/output.hpp"
#include "toolkit/painter.hpp"
#include "toolkit/style.hpp"
#include "toolkit/text_edit_state.hpp"
#include "toolkit/textures.hpp"

namespace tk {

// The part of the context other threads may use: repaint requests and texture uploads.
class ContextHandle {
 public:
  ContextHandle() = default;

  void request_repaint() const;
  void request_repaint_after(std::chrono::duration<double> delay) const;
  TextureManager* textures() const;
  // The runner's way to be woken from its wait when another thread asks for a repaint. Each
  // request is numbered; the waker is handed its number.
  void set_waker(std::function<void(std::uint64_t wake)> waker) const;
  // True once a frame has begun after request number `wake`: that frame sees whatever the
  // request's thread posted before asking, so a wake still queued for it needs no frame of its
  // own.
  bool wake_answered(std::uint64_t wake) const;
  explicit operator bool() const { return shared_ != nullptr; }

 private:
  friend class Context;
  struct Shared {
    std::mutex mutex;
    std::optional<std::chrono::steady_clock::time_point> repaint_at;
    std::function<void(std::uint64_t)> waker;  // wakes the runner's loop; set by the runner
    std::uint64_t wakes = 0;                    // requests made so far
    std::uint64_t wakes_answered = 0;           // requests made before the last frame began
    TextureManager textures;
  };
  explicit ContextHandle(std::shared_ptr<Shared> s) : shared_(std::move(s)) {}
  std::shared_ptr<Shared> shared_;
};

struct Response;

// Painting order of areas; later layers are drawn over earlier ones and take the pointer first.
enum class Order : std::uint8_t { Background, Middle, Foreground, Tooltip };

// The toolkit for one window. Frames run on the UI thread: begin_frame, the application's
// drawing, end_frame. Runs headless (no renderer) as well.
class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  void begin_frame(RawInput input);
  FrameOutput end_frame();
  // begin_frame, draw, end_frame.
  FrameOutput run(RawInput input, const std::function<void(Context&)>& draw);

  InputState& input() { return input_; }
  const InputState& input() const { return input_; }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  std::uint64_t frame_nr() const { return frame_nr_; }

  // Styles of both themes; the active one follows the theme preference (or the system's).
  const Style& style() const;
  Style& style_of(Theme theme) { return theme == Theme::Dark ? dark_style_ : light_style_; }
  void set_theme_preference(ThemePreference pref) { theme_pref_ = pref; }
  ThemePreference theme_preference() const { return theme_pref_; }
  Theme theme() const;

  float pixels_per_point() const { return input_.pixels_per_point(); }
  float zoom_factor() const { return zoom_factor_; }
  void set_zoom_factor(float z) { zoom_factor_ = z; }
  Rect screen_rect() const { return input_.screen_rect(); }

  PlatformOutput& output() { return output_; }
  void set_cursor_icon(CursorIcon icon) { output_.cursor_icon = icon; }
  void open_url(OpenUrl url) { output_.open_url = std::move(url); }
  void copy_text(std::string text) { output_.copied_text = std::move(text); }
  void send_viewport_cmd(ViewportCommand cmd) { commands_.push_back(std::move(cmd)); }
  // This frame's window is cleared to `c` before its paint (else to the style's panel fill), so
  // paint of that colour over it can be left out.
  void set_clear_color(Color32 c) { clear_color_ = c; }

  void request_repaint() { handle().request_repaint(); }
  void request_repaint_after(std::chrono::duration<double> delay) { handle().request_repaint_after(delay); }
  ContextHandle handle() const { return ContextHandle(shared_); }
  TextureManager& textures() { return shared_->textures; }

  // Fonts, the glyph atlas and the layout cache; replaced whole by set_fonts.
  Fonts& fonts() { return *fonts_; }
  void set_fonts(FontDefinitions definitions);
  std::shared_ptr<const Galley> layout(LayoutJob job);
  TextEditMemory& text_edit_memory() { return text_edits_; }
  // The glyph atlas as the draw backend knows it.
  TextureId font_texture() const { return atlas_texture_.id(); }

  // The window-bridge's questions.
  bool wants_pointer_input() const;  // the pointer is over an area or in use by a widget
  bool is_using_pointer() const;     // a press or drag on a widget is under way
  bool wants_keyboard_input() const { return memory_.focused().has_value(); }
  // Input is queued that no frame has taken yet: the runner runs another frame for it.
  bool has_pending_input() const;

  // Where a widget sensed the pointer in the previous frame (tests find widgets by id with it).
  std::optional<Rect> widget_rect(Id id) const {
    auto it = widget_rects_prev_.find(id);
    if (it == widget_rects_prev_.end()) return std::nullopt;
    return it->second;
  }

  // Everything painted this frame also goes to this sink (tests record with it); null: nothing.
  void set_paint_recorder(PaintSink* recorder) { recorder_ = recorder; }

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class Ui;
  friend class Area;
  friend class ScrollArea;
  friend struct Response;

  void note_interaction(const Response& r);
  void finish_focus();
  void keep_text_typed_while_focus_moved();
  void upload_atlas();

  std::unique_ptr<Impl> impl_;
  std::shared_ptr<ContextHandle::Shared> shared_;
  InputState input_;
  LongTouch long_touch_;
  Memory memory_;
  PlatformOutput output_;
  std::vector<ViewportCommand> commands_;
  std::optional<Color32> clear_color_;
  Style dark_style_ = Style::dark();
  Style light_style_ = Style::light();
  ThemePreference theme_pref_ = ThemePreference::System;
  float zoom_factor_ = 1.0f;
  std::uint64_t frame_nr_ = 0;
  PaintSink* recorder_ = nullptr;
  std::unique_ptr<Fonts> fonts_;
  TextEditMemory text_edits_;
  TextureHandle atlas_texture_;
  int atlas_texture_side_ = 0;  // the atlas grows; the texture follows at the next upload
  bool atlas_sent_ = false;
  std::uint64_t atlas_generation_ = 0;
  bool in_frame_ = false;

  // Focus bookkeeping of the running frame.
  std::vector<std::pair<Id, Rect>> focus_ring_;
  std::unordered_map<Id, Rect> widget_rects_, widget_rects_prev_;
  bool focus_taken_by_press_ = false;
  bool focus_moved_by_tab_ = false;
  bool focused_seen_ = false;
  bool focus_at_begin_seen_ = false;
};

}  // namespace tk
