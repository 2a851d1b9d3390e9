#pragma once

// The runner: the application it drives, the window bridge it talks to, and the frame loop.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/context.hpp"
#include "toolkit/input.hpp"
#include "toolkit/output.hpp"
#include "toolkit/viewport.hpp"

namespace tk {

// The application the runner drives: one call per frame on the UI thread.
class App {
 public:
  virtual ~App() = default;
  virtual void update(Context& ctx) = 0;
  // The window is about to close for good.
  virtual void on_exit(Context&) {}
};

struct NativeWindow;  // the native window (see native_window.hpp, for the window bridge only)
struct NativeEvent;   // one native event

// The verdict on one native event.
struct EventOutcome {
  bool consumed = false;  // the toolkit took it
  bool repaint = false;   // the window must be drawn again
};

// Between the native window and the toolkit: events in, frame output out.
class WindowBridge {
 public:
  virtual ~WindowBridge() = default;
  virtual EventOutcome translate_event(NativeWindow& window, const NativeEvent& event) = 0;
  // The input gathered since the last frame (the runner adds the window info and close requests).
  virtual RawInput collect_input(NativeWindow& window) = 0;
  virtual void apply_output(NativeWindow& window, const PlatformOutput& output) = 0;
  // Every window command except close, cancel-close and screenshot, which the runner keeps.
  virtual void run_command(NativeWindow& window, const ViewportCommand& command, ViewportInfo& info) = 0;
  // Brings the window's info record up to date before each frame (the runner keeps its close
  // requests).
  virtual void refresh_info(NativeWindow& window, ViewportInfo& info) = 0;
  // True while input another thread handed the bridge waits for the next collect_input. Its
  // wake may have been taken as answered by a frame that began after the input was collected.
  virtual bool input_waiting() { return false; }
};

// Opens the native window from the window description and stores it in the NativeWindow (the
// runner owns it from then on), then gives the bridge for it; null, or no window, on failure.
using BridgeFactory = std::function<std::unique_ptr<WindowBridge>(Context&, NativeWindow&)>;
using AppCreator = std::function<std::unique_ptr<App>(Context&)>;

struct NativeOptions {
  ViewportBuilder viewport;
  // The window bridge (window_bridge/), which also opens the window; required.
  BridgeFactory make_bridge;
  // Ends the loop after this many frames (0: when the window closes); for tools and tests.
  std::uint64_t max_frames = 0;
  // Ends the loop when nothing happened for this long (0: never); for tools and tests.
  double max_seconds = 0.0;
  // Solid fills drawn without sampling their white texel: the same pixels, for less work. Off
  // only to compare the two.
  bool flat_fills = true;
};

// Opens the window with a GL 3.3 core context and runs frames until it closes: each frame
// after input, or when a repaint was asked for (now or after a delay); in between it sleeps.
// An error when the window or the GL context cannot be made.
std::expected<void, std::string> run_native(std::string_view title, NativeOptions options, AppCreator create);

}  // namespace tk
