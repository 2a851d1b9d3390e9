// The screens gallery: draws named scenes through the real drawing code in a window and writes
// one PNG per scene and variant (dark and light, English and Hebrew, 1.0 and 1.5 pixels per
// point) for people to look at.
//   quorb_screens --list                       names, sizes in points and what each scene shows
//   quorb_screens --out DIR [--only NAME...]   writes DIR/NAME-dark-en-1x.png and the rest
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "i18n/ui_language.hpp"
#include "images/picture_cache.hpp"
#include "png_file.hpp"
#include "scene.hpp"
#include "theme/fonts.hpp"
#include "theme/visuals.hpp"
#include "toolkit/area.hpp"
#include "toolkit/frame_step.hpp"
#include "toolkit/runner.hpp"
#include "ui/input_queries.hpp"
#include "window_bridge/toolkit_bridge.hpp"

namespace {

using screens::Scene;
using screens::Variant;

// What the gallery tells the window's bridge: the scene's scripted events for the next frame,
// and the scene's size, which the toolkit is given as the window's (the picture is cut to it).
struct Script {
  std::vector<tk::Event> events;
  std::optional<tk::Vec2> screen;
};

// The window's own bridge, with a scene's scripted events added to each frame's input.
class ScriptedBridge : public tk::WindowBridge {
 public:
  ScriptedBridge(std::unique_ptr<tk::WindowBridge> inner, Script& script)
      : inner_(std::move(inner)), script_(script) {}
  tk::EventOutcome translate_event(tk::NativeWindow& w, const tk::NativeEvent& e) override {
    return inner_->translate_event(w, e);
  }
  tk::RawInput collect_input(tk::NativeWindow& w) override {
    tk::RawInput in = inner_->collect_input(w);
    for (auto& e : script_.events) in.events.push_back(std::move(e));
    script_.events.clear();
    if (script_.screen) in.screen_rect = tk::Rect({0, 0}, *script_.screen);
    return in;
  }
  void apply_output(tk::NativeWindow& w, const tk::PlatformOutput& o) override { inner_->apply_output(w, o); }
  void run_command(tk::NativeWindow& w, const tk::ViewportCommand& c, tk::ViewportInfo& i) override {
    inner_->run_command(w, c, i);
  }
  void refresh_info(tk::NativeWindow& w, tk::ViewportInfo& i) override { inner_->refresh_info(w, i); }

 private:
  std::unique_ptr<tk::WindowBridge> inner_;
  Script& script_;
};

struct Job {
  const Scene* scene;
  Variant variant;
};

// The toolkit draws a screen smaller than the window into the window's lower-left corner (the
// graphics card counts rows from the bottom).
tk::ColorImage crop(const tk::ColorImage& image, std::uint32_t width, std::uint32_t height) {
  width = std::min(width, image.width);
  height = std::min(height, image.height);
  tk::ColorImage out{width, height, {}};
  out.rgba.reserve(std::size_t(width) * height * 4);
  const std::uint32_t top = image.height - height;
  for (std::uint32_t y = top; y < image.height; ++y) {
    const auto* row = image.rgba.data() + std::size_t(y) * image.width * 4;
    out.rgba.insert(out.rgba.end(), row, row + std::size_t(width) * 4);
  }
  return out;
}

class Gallery : public tk::App {
 public:
  Gallery(tk::Context& ctx, std::vector<Job> jobs, std::filesystem::path out, Script& script, int& written)
      : jobs_(std::move(jobs)), out_(std::move(out)), script_(script), written_(written) {
    theme::set_fonts(ctx);
    images::store_toolkit_context(ui::picture_loader_toolkit(ctx.handle()));
  }

  void update(tk::Context& ctx) override {
    ctx.request_repaint();
    for (const auto& e : ctx.input().events()) {
      const auto* shot = std::get_if<tk::ev::Screenshot>(&e);
      if (!shot || !shot->image || !waiting_) continue;
      save(*shot->image, ctx.pixels_per_point());
      waiting_ = false;
      ++next_;
      run_.reset();
    }
    if (!run_) {
      if (next_ >= jobs_.size()) {
        ctx.send_viewport_cmd(tk::cmd::Close{});
        return;
      }
      start(ctx, jobs_[next_]);
      return;  // the new scale takes effect from the next frame
    }
    const Job& job = jobs_[next_];
    const tk::Rect rect = tk::Rect::from_min_size({0, 0}, job.scene->size);
    screens::SceneFrame f{ctx, palette_, job.variant, index_, rect, script_.events};
    run_->frame(f);
    if (!waiting_ && index_ + 1 >= job.scene->frames) {
      ctx.send_viewport_cmd(tk::cmd::Screenshot{});
      waiting_ = true;
    }
    ++index_;
  }

 private:
  void start(tk::Context& ctx, const Job& job) {
    palette_ = theme::Palette::of(job.variant.dark);
    theme::apply_visuals(palette_, ctx);
    i18n::set_ui_hebrew(job.variant.hebrew);
    ctx.set_zoom_factor(job.variant.pixels_per_point);
    ctx.memory().clear_focus();
    // The pointer of the previous scene is gone.
    script_.events.push_back(tk::ev::PointerGone{});
    script_.screen = job.scene->size;
    run_ = job.scene->start(ctx, job.variant);
    index_ = 0;
    tk::central_panel(ctx, palette_.bg, 0, [](tk::Ui&) {});
  }

  void save(const tk::ColorImage& image, float ppp) {
    const Job& job = jobs_[next_];
    const auto w = static_cast<std::uint32_t>(std::lround(job.scene->size.x * ppp));
    const auto h = static_cast<std::uint32_t>(std::lround(job.scene->size.y * ppp));
    const auto path = out_ / fmt::format("{}-{}.png", job.scene->name, job.variant.tag());
    if (auto r = screens::write_png(path, crop(image, w, h))) {
      std::printf("wrote %s (%ux%u)\n", path.c_str(), w, h);
      ++written_;
    } else {
      std::fprintf(stderr, "screens: %s\n", r.error().c_str());
    }
  }

  std::vector<Job> jobs_;
  std::filesystem::path out_;
  Script& script_;
  int& written_;
  std::size_t next_ = 0;
  std::unique_ptr<screens::SceneRun> run_;
  theme::Palette palette_;
  int index_ = 0;
  bool waiting_ = false;
};

int usage() {
  std::fprintf(stderr, "usage: quorb_screens --list | --out DIR [--only NAME...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto& scenes = screens::all_scenes();
  if (args.size() == 1 && args[0] == "--list") {
    for (const auto& s : scenes)
      std::printf("%s\t%g\t%g\t%s\n", s.name.c_str(), s.size.x, s.size.y, s.about.c_str());
    return 0;
  }
  if (args.size() < 2 || args[0] != "--out") return usage();
  const std::filesystem::path out = args[1];
  std::vector<const Scene*> chosen;
  if (args.size() > 2) {
    if (args[2] != "--only" || args.size() == 3) return usage();
    for (std::size_t i = 3; i < args.size(); ++i) {
      const auto it = std::ranges::find(scenes, args[i], &Scene::name);
      if (it == scenes.end()) {
        std::fprintf(stderr, "screens: no scene named \"%s\" (see --list)\n", args[i].c_str());
        return 2;
      }
      chosen.push_back(&*it);
    }
  } else {
    for (const auto& s : scenes) chosen.push_back(&s);
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "screens: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }

  std::vector<Job> jobs;
  tk::Vec2 largest{320, 240};
  for (const Scene* s : chosen) {
    largest = {std::max(largest.x, s->size.x), std::max(largest.y, s->size.y)};
    for (const auto& v : screens::all_variants()) jobs.push_back({s, v});
  }
  const float top_scale = 1.5f;
  tk::NativeOptions options;
  options.viewport.inner_size = largest * top_scale;
  options.viewport.resizable = false;
  // A scene's scripted frames, each followed by the frames that settle its drawing.
  options.max_frames = jobs.size() * 12 * (2 + tk::kMaxSettleFrames) + 20;
  // A safety stop for a stuck run, not a time budget: it grows with the number of pictures so a
  // loaded machine still finishes the whole gallery.
  options.max_seconds = 30 + static_cast<int>(jobs.size()) / 2;
  Script script;
  auto window_bridge = wb::sdl_bridge_factory(options.viewport);
  options.make_bridge = [&script, window_bridge](tk::Context& ctx, tk::NativeWindow& w) {
    return std::make_unique<ScriptedBridge>(window_bridge(ctx, w), script);
  };
  int written = 0;
  auto r = tk::run_native("Screens", options, [&](tk::Context& ctx) {
    return std::make_unique<Gallery>(ctx, jobs, out, script, written);
  });
  if (!r) {
    std::fprintf(stderr, "screens: %s\n", r.error().c_str());
    return 1;
  }
  if (written != static_cast<int>(jobs.size())) {
    std::fprintf(stderr, "screens: wrote %d of %zu pictures\n", written, jobs.size());
    return 1;
  }
  return 0;
}
