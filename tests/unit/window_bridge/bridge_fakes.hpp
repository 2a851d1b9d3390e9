/*
 * Replaces the toolkit, the clipboard and the native window with in-memory versions, so window
 * code can be tested without a display. What the code under test reads comes mostly from public
 * fields that a test sets beforehand. What it does to the window is kept as lines of text in call
 * order. The window's setters don't change the fields its getters read: after a "maximize" line,
 * is_maximized() still answers as before until the test sets the field.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "window_bridge/bridge_state.hpp"
#include "window_bridge/native_window.hpp"

namespace wb::testing {

// By default the zoom is 1 and the toolkit claims neither pointer nor keyboard, so a test sets
// only the answer it is about.
struct FakeToolkit final : ToolkitQueries {
  float zoom = 1.0f;
  bool wants_pointer = false;
  bool using_pointer = false;
  bool wants_keyboard = false;
  std::size_t input_events = 0;
  float zoom_factor() const override { return zoom; }
  bool wants_pointer_input() const override { return wants_pointer; }
  bool is_using_pointer() const override { return using_pointer; }
  bool wants_keyboard_input() const override { return wants_keyboard; }
  std::size_t frame_input_event_count() const override { return input_events; }
};

// Works as a real store: get() returns what set() last put in. An unset text means there is
// nothing to paste, which differs from an empty string.
struct FakeClipboard final : ClipboardBackend {
  std::optional<std::string> text;
  // Counts each write, since writing the same text twice can't be seen from the text alone.
  int sets = 0;
  std::optional<std::string> get() override { return text; }
  void set(const std::string& t) override {
    text = t;
    ++sets;
  }
};

// Records every call as a line, so a test can compare what reached the window.
struct FakeWindow final : NativeWindow {
  double scale = 1.0;
  PixelSize inner{800, 600};
  bool minimized = false, maximized = false, fullscreen = false, focused = true, visible = true,
       active = true;
  // Grows for the life of the object; nothing here empties it, so a test that wants only later
  // calls must clear it first.
  std::vector<std::string> calls;

  void log(std::string s) { calls.push_back(std::move(s)); }
  // A size of 800 by 600 reads "800x600", and a missing one "none", so "min none" records a limit
  // being lifted.
  static std::string sz(std::optional<PixelSize> s) {
    return s ? std::to_string(s->width) + "x" + std::to_string(s->height) : "none";
  }

  double scale_factor() const override { return scale; }
  // A minimized window reports 0 by 0 whatever inner holds; inner keeps its value and shows again
  // once the flag is off. The outer size doesn't follow the flag.
  PixelSize inner_size() const override { return minimized ? PixelSize{0, 0} : inner; }
  PixelPos inner_position() const override { return {100, 50}; }
  // The frame adds 1 on each side and 30 on top, so 800 by 600 becomes 802 by 630. The outer
  // position agrees: 99,20 against the inner 100,50.
  PixelSize outer_size() const override { return {inner.width + 2, inner.height + 30}; }
  PixelPos outer_position() const override { return {99, 20}; }
  std::optional<PixelSize> monitor_size() const override { return PixelSize{1920, 1080}; }
  std::string title() const override { return "title"; }
  bool is_minimized() const override { return minimized; }
  bool is_maximized() const override { return maximized; }
  bool is_fullscreen() const override { return fullscreen; }
  bool has_focus() const override { return focused; }
  bool is_visible() const override { return visible; }
  bool is_system_active() const override { return active; }

  void set_cursor_visible(bool v) override { log(v ? "cursor shown" : "cursor hidden"); }
  // Written as the enum's number, so expected lines depend on the order of the values in
  // NativeCursor.
  void set_cursor(NativeCursor c) override { log("cursor " + std::to_string(static_cast<int>(c))); }
  void set_ime_allowed(bool a) override { log(a ? "ime on" : "ime off"); }
  void set_ime_cursor_area(PixelPos p, PixelSize s) override {
    log("ime area " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + sz(s));
  }
  void set_title(const std::string& t) override { log("title " + t); }
  // Only the call is recorded and not its argument, so true and false leave the same line. The
  // same goes for the other setters below that log a bare word.
  void set_transparent(bool) override { log("transparent"); }
  void set_visible(bool v) override { log(v ? "show" : "hide"); }
  // Answers true every time, as do the other calls here that return a bool, so a refusal by the
  // window can't be played with this type.
  bool drag_window() override {
    log("drag");
    return true;
  }
  void set_outer_position(PixelPos p) override {
    log("move " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void request_inner_size(PixelSize s) override { log("size " + sz(s)); }
  void set_min_inner_size(std::optional<PixelSize> s) override { log("min " + sz(s)); }
  void set_max_inner_size(std::optional<PixelSize> s) override { log("max " + sz(s)); }
  void set_resize_increments(std::optional<PixelSize> s) override { log("increments " + sz(s)); }
  bool drag_resize_window(tk::ResizeDirection) override {
    log("drag resize");
    return true;
  }
  void set_resizable(bool) override { log("resizable"); }
  void set_enabled_buttons(bool, bool, bool) override { log("buttons"); }
  void set_minimized(bool m) override { log(m ? "minimize" : "unminimize"); }
  void set_maximized(bool m) override { log(m ? "maximize" : "unmaximize"); }
  void set_fullscreen(bool) override { log("fullscreen"); }
  void set_decorations(bool) override { log("decorations"); }
  void set_window_level(tk::WindowLevel) override { log("level"); }
  // Tells only whether an icon was given, not which one; null is logged as a removal.
  bool set_icon(const tk::IconData* icon) override {
    log(icon ? "icon set" : "icon removed");
    return true;
  }
  void focus_window() override { log("focus"); }
  void request_user_attention(std::optional<tk::UserAttention> k) override {
    log(k ? "attention" : "attention reset");
  }
  void set_theme(std::optional<tk::Theme>) override { log("theme"); }
  void set_content_protected(bool) override { log("protected"); }
  bool set_cursor_position(PixelPos p) override {
    log("warp " + std::to_string(p.x) + "," + std::to_string(p.y));
    return true;
  }
  bool set_cursor_grab(tk::CursorGrab) override {
    log("grab");
    return true;
  }
  bool set_cursor_hittest(bool h) override {
    log(h ? "hittest on" : "hittest off");
    return true;
  }
};

}  // namespace wb::testing
