#include "toolkit/runner.hpp"

#include <backends/imgui_impl_opengl3.h>

#include <SDL2/SDL_opengl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "toolkit/context_impl.hpp"
#include "toolkit/frame_step.hpp"
#include "toolkit/gl_flat_fill.hpp"
#include "toolkit/gl_textures.hpp"
#include "toolkit/native_window.hpp"

namespace tk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kRenderThreadsVariable = "LP_NUM_THREADS";
constexpr const char* kRenderThreads = "2";

// SDL and its video subsystem for the life of the runner.
struct SdlSession {
  bool ok = false;
  SdlSession() { ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0; }
  ~SdlSession() {
    if (ok) SDL_Quit();
  }
};

struct GlWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ~GlWindow() {
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
  }
};

std::shared_ptr<ColorImage> read_pixels(SDL_Window* window) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  auto img = std::make_shared<ColorImage>();
  if (w <= 0 || h <= 0) return img;
  img->width = static_cast<std::uint32_t>(w);
  img->height = static_cast<std::uint32_t>(h);
  img->rgba.resize(std::size_t(w) * h * 4);
  std::vector<std::uint8_t> flipped(img->rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  const std::size_t row = std::size_t(w) * 4;
  for (int y = 0; y < h; ++y) {
    std::copy_n(flipped.data() + std::size_t(h - 1 - y) * row, row, img->rgba.data() + std::size_t(y) * row);
  }
  return img;
}

// Window events after which the window's pixels must be drawn again even when the frame draws
// what was shown before: the pixels may be gone, or are the wrong size.
bool needs_present(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT) return false;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: return true;
    default: return false;
  }
}

}  // namespace

std::expected<void, std::string> run_native(std::string_view /*title: the description names the window*/,
                                            NativeOptions options, AppCreator create) {
  // The software renderer starts a thread per core by default. For a window like ours, which
  // draws a frame now and then, two use less CPU per frame than more do, at any load; the
  // variable is the renderer's own, so a user's choice stands, and programs started later do
  // not inherit ours.
  const bool few_render_threads = !std::getenv(kRenderThreadsVariable) &&
                                  setenv(kRenderThreadsVariable, kRenderThreads, 0) == 0;
  struct RenderThreadsGuard {
    bool set;
    void release() {
      if (std::exchange(set, false)) unsetenv(kRenderThreadsVariable);
    }
    ~RenderThreadsGuard() { release(); }
  } render_threads{few_render_threads};
  SdlSession sdl;
  if (!sdl.ok) return std::unexpected(std::string("couldn't start SDL: ") + SDL_GetError());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

  // The context first: the bridge sizes the new window by its zoom factor.
  Context ctx;
  ctx.impl().make_current();
  if (!options.make_bridge) return std::unexpected(std::string("no window bridge was given"));
  // The bridge opens the window from the description, at the monitor's scale.
  NativeWindow native{nullptr, {}};
  std::unique_ptr<WindowBridge> bridge = options.make_bridge(ctx, native);
  GlWindow w;
  w.window = native.sdl;
  if (!bridge || !w.window) {
    return std::unexpected(std::string("couldn't create the window: ") + SDL_GetError());
  }
  w.gl = SDL_GL_CreateContext(w.window);
  if (!w.gl) return std::unexpected(std::string("couldn't create the GL 3.3 context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(w.window, w.gl);
  SDL_GL_SetSwapInterval(1);
  render_threads.release();  // read when the renderer set up the window's screen

  ctx.impl().make_current();
  if (!ImGui_ImplOpenGL3_Init("#version 330 core"))
    return std::unexpected(std::string("couldn't set up the renderer"));
  struct RendererGuard {
    Context& ctx;
    ~RendererGuard() {
      ctx.impl().make_current();
      ImGui_ImplOpenGL3_Shutdown();
    }
  } renderer_guard{ctx};
  GlTextures textures;
  GlFlatFill flat_fill;

  // Other threads wake the loop with an event of our own.
  const Uint32 wake_event = SDL_RegisterEvents(1);
  ctx.handle().set_waker([wake_event](std::uint64_t wake) {
    SDL_Event e{};
    e.type = wake_event;
    e.user.data1 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(wake));
    SDL_PushEvent(&e);
  });
  struct WakerGuard {
    Context& ctx;
    ~WakerGuard() { ctx.handle().set_waker(nullptr); }
  } waker_guard{ctx};

  std::unique_ptr<App> app = create(ctx);
  if (!app) return std::unexpected(std::string("the application could not be created"));

  GLint max_texture_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_side);
  bool repaint = true;
  // Drawing on the window costs far more than a frame (tens of milliseconds on a software
  // renderer), so a frame that draws what is already shown is not drawn again.
  bool must_present = true;
  std::optional<std::uint64_t> presented_hash;
  std::optional<Color32> presented_clear;
  std::optional<Clock::time_point> repaint_at;
  std::shared_ptr<const ColorImage> screenshot;
  std::uint64_t frames = 0;
  const auto started = Clock::now();
  bool running = true;
  while (running) {
    auto handle = [&](NativeEvent& e) {
      if (e.sdl.type == wake_event) {
        // A frame that began after the request has already taken what it was for.
        if (!ctx.handle().wake_answered(reinterpret_cast<std::uintptr_t>(e.sdl.user.data1))) repaint = true;
        return;
      }
      const bool close = e.sdl.type == SDL_QUIT ||
                         (e.sdl.type == SDL_WINDOWEVENT && e.sdl.window.event == SDL_WINDOWEVENT_CLOSE);
      if (close) {
        // The application sees the request in its next frame and may cancel it.
        native.info.events.push_back(ViewportEvent::Close);
        repaint = true;
        return;
      }
      must_present |= needs_present(e.sdl);
      repaint |= bridge->translate_event(native, e).repaint;
    };
    // Sleep until an event arrives or the next repaint is due.
    if (!repaint) {
      NativeEvent first;
      int got = 0;
      if (repaint_at) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(*repaint_at - Clock::now()).count();
        got = wait > 0
                  ? SDL_WaitEventTimeout(&first.sdl, static_cast<int>(std::min<long long>(wait, 1 << 30)))
                  : SDL_PollEvent(&first.sdl);
      } else if (options.max_seconds > 0) {
        got = SDL_WaitEventTimeout(&first.sdl, 100);
      } else {
        got = SDL_WaitEvent(&first.sdl);
      }
      if (got) handle(first);
    }
    NativeEvent e;
    while (SDL_PollEvent(&e.sdl)) handle(e);
    if (repaint_at && Clock::now() >= *repaint_at) repaint = true;
    if (options.max_seconds > 0 &&
        std::chrono::duration<double>(Clock::now() - started).count() > options.max_seconds) {
      break;
    }
    if (!repaint) continue;
    repaint = false;
    repaint_at.reset();

    // Frame.
    // The window info first, so the input is collected against the window as it is now. A
    // minimised window has no screen rectangle: none is made up here.
    ViewportInfo& info = native.info;
    bridge->refresh_info(native, info);
    RawInput input = bridge->collect_input(native);
    const bool close_requested = !info.events.empty();
    input.viewports[kRootViewport] = info;
    info.events.clear();
    if (frames == 0 && max_texture_side > 0) input.max_texture_side = max_texture_side;
    if (screenshot) input.events.push_back(ev::Screenshot{std::move(screenshot)});
    screenshot.reset();

    // The frames for this input, until what they draw has settled; only the last is shown.
    ctx.impl().make_current();
    FrameStep step = run_frame_step(ctx, std::move(input), [&](Context& c) {
      ImGui_ImplOpenGL3_NewFrame();
      app->update(c);
    });
    frames += static_cast<std::uint64_t>(step.frames);
    // Still changing after the bound (a layout that takes longer to find its size): shown as it
    // is, and the next step follows at once.
    if (!step.settled) repaint = true;
    if (bridge->input_waiting()) repaint = true;
    FrameOutput& out = step.output;
    bridge->apply_output(native, out.platform_output);

    bool close_now = close_requested, cancelled = false, want_screenshot = false;
    for (const ViewportCommand& cmd : out.viewport_commands) {
      if (std::holds_alternative<cmd::Close>(cmd)) {
        native.info.events.push_back(ViewportEvent::Close);
        repaint = true;
      } else if (std::holds_alternative<cmd::CancelClose>(cmd)) {
        cancelled = true;
      } else if (std::holds_alternative<cmd::Screenshot>(cmd)) {
        want_screenshot = true;
      } else {
        bridge->run_command(native, cmd, native.info);
      }
    }

    // Draw.
    TexturesDelta delta = ctx.textures().take_delta();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(w.window, &dw, &dh);
    const Color32 clear = out.clear_color.value_or(ctx.style().visuals.panel_fill);
    const bool changed = !presented_hash || *presented_hash != step.draw_hash || !delta.set.empty() ||
                         presented_clear != clear;
    textures.apply(delta);
    if (changed || must_present || want_screenshot) {
      glViewport(0, 0, dw, dh);
      glClearColor(clear.r() / 255.0f, clear.g() / 255.0f, clear.b() / 255.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      ImDrawData* data = frame_draw_data(ctx);
      textures.resolve(data);
      if (options.flat_fills) flat_fill.prepare(data);
      ImGui_ImplOpenGL3_RenderDrawData(data);
      if (want_screenshot) {
        screenshot = read_pixels(w.window);
        repaint = true;
      }
      SDL_GL_SwapWindow(w.window);
      presented_hash = step.draw_hash;
      presented_clear = clear;
      must_present = false;
    }
    textures.free(delta);

    if (out.repaint_after) {
      if (*out.repaint_after <= 0.0) {
        repaint = true;
      } else {
        repaint_at = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(*out.repaint_after));
      }
    }
    if (close_now && !cancelled) running = false;
    if (options.max_frames && frames >= options.max_frames) running = false;
  }
  app->on_exit(ctx);
  return {};
}

}  // namespace tk
