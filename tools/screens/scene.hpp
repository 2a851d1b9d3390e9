#pragma once

// A scene of the screens gallery: a fixture state and a few scripted frames drawn through the
// real drawing code, then photographed. Every scene is drawn in each variant (dark and light,
// English and Hebrew, 1.0 and 1.5 pixels per point). A screen's scenes live beside the others
// in this folder and are listed in scenes.cpp.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "theme/palette.hpp"
#include "toolkit/context.hpp"
#include "toolkit/ui.hpp"

namespace screens {

struct Variant {
  bool dark = true;
  bool hebrew = false;
  float pixels_per_point = 1.0f;

  // "dark-en-1x", "light-he-1.5x": the part of the file name after the scene's name.
  std::string tag() const;
};

std::vector<Variant> all_variants();

// What a scene sees in one of its frames.
struct SceneFrame {
  tk::Context& ctx;
  const theme::Palette& palette;
  const Variant& variant;
  int index;                           // 0 for the first frame of this variant
  tk::Rect rect;                       // the scene's rectangle, in points
  std::vector<tk::Event>& next_input;  // events the next frame receives, as if typed or pointed

  void move(tk::Vec2 p) { next_input.push_back(tk::ev::PointerMoved{p}); }
  void press(tk::Vec2 p) {
    next_input.push_back(tk::ev::PointerButton{p, tk::PointerButton::Primary, true, {}});
  }
  void release(tk::Vec2 p) {
    next_input.push_back(tk::ev::PointerButton{p, tk::PointerButton::Primary, false, {}});
  }
};

// One variant's run of a scene; made fresh for every variant.
class SceneRun {
 public:
  virtual ~SceneRun() = default;
  virtual void frame(SceneFrame& f) = 0;
};

struct Scene {
  std::string name;
  std::string about;
  tk::Vec2 size;   // points
  int frames = 5;  // frames drawn before the picture is taken
  std::function<std::unique_ptr<SceneRun>(tk::Context&, const Variant&)> start;
};

// Draws into the scene's whole rectangle, over the panel background.
void draw_over_background(SceneFrame& f, const std::function<void(tk::Ui&)>& draw);

// A scene that draws into one region over the panel background; `draw` gets every frame.
Scene ui_scene(std::string name, std::string about, tk::Vec2 size,
               std::function<void(tk::Ui&, SceneFrame&)> draw, int frames = 5);

// Every scene, in listing order.
const std::vector<Scene>& all_scenes();

// The scene groups (one function per file).
void add_kit_scenes(std::vector<Scene>& out);
void add_toolkit_scenes(std::vector<Scene>& out);
void add_parts_scenes(std::vector<Scene>& out);
void add_welcome_scenes(std::vector<Scene>& out);
void add_main_window_scenes(std::vector<Scene>& out);
void add_pane_scenes(std::vector<Scene>& out);
void add_composer_scenes(std::vector<Scene>& out);
void add_menu_scenes(std::vector<Scene>& out);
void add_row_scenes(std::vector<Scene>& out);
void add_hover_bar_scenes(std::vector<Scene>& out);
void add_devices_scenes(std::vector<Scene>& out);
void add_dialog_scenes(std::vector<Scene>& out);
void add_settings_scenes(std::vector<Scene>& out);
void add_card_scenes(std::vector<Scene>& out);
void add_group_dialog_scenes(std::vector<Scene>& out);
void add_user_bar_scenes(std::vector<Scene>& out);
void add_home_scenes(std::vector<Scene>& out);

}  // namespace screens
