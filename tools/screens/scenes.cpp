/*
 * Holds the gallery's list of scenes, the variants they are drawn in, and the helper behind simple
 * scenes. A Scene is only a recipe: its start function makes a new run for a variant, and that run
 * then draws frame after frame. ui_scene wraps a plain draw function in such a run.
 */
#include <fmt/format.h>

#include "scene.hpp"
#include "toolkit/area.hpp"

namespace screens {

std::string Variant::tag() const {
  // fmt prints 1.0f as "1" and 1.5f as "1.5", giving "dark-en-1x" and "light-he-1.5x".
  return fmt::format("{}-{}-{}x", dark ? "dark" : "light", hebrew ? "he" : "en", pixels_per_point);
}

std::vector<Variant> all_variants() {
  std::vector<Variant> out;
  // 2 * 2 * 2 = 8 variants, with the pixel scale changing fastest.
  for (const bool dark : {true, false}) {
    for (const bool hebrew : {false, true}) {
      for (const float ppp : {1.0f, 1.5f}) out.push_back({dark, hebrew, ppp});
    }
  }
  return out;
}

void draw_over_background(SceneFrame& f, const std::function<void(tk::Ui&)>& draw) {
  tk::Area(tk::Id("scene"))
      .order(tk::Order::Background)
      .fixed_pos(f.rect.min)
      .fixed_size(f.rect.size())
      .show(f.ctx, [&](tk::Ui& ui) {
        // Filled first, so the scene's own drawing lands on top.
        ui.painter().rect_filled(f.rect, 0, f.palette.bg);
        draw(ui);
      });
}

namespace {

class UiSceneRun : public SceneRun {
 public:
  explicit UiSceneRun(std::function<void(tk::Ui&, SceneFrame&)> draw) : draw_(std::move(draw)) {}
  void frame(SceneFrame& f) override {
    draw_over_background(f, [&](tk::Ui& ui) { draw_(ui, f); });
  }

 private:
  std::function<void(tk::Ui&, SceneFrame&)> draw_;
};

}  // namespace

Scene ui_scene(std::string name, std::string about, tk::Vec2 size,
               std::function<void(tk::Ui&, SceneFrame&)> draw, int frames) {
  Scene s;
  s.name = std::move(name);
  s.about = std::move(about);
  s.size = size;
  s.frames = frames;
  s.start = [draw = std::move(draw)](tk::Context&, const Variant&) {
    // Copies draw, so state it captures by value starts afresh in each variant.
    return std::make_unique<UiSceneRun>(draw);
  };
  return s;
}

const std::vector<Scene>& all_scenes() {
  // Built on the first call and kept until exit, so the reference stays valid. A new group shows
  // up only once it is called here, and call order is listing order.
  static const std::vector<Scene> scenes = [] {
    std::vector<Scene> out;
    add_kit_scenes(out);
    add_parts_scenes(out);
    add_welcome_scenes(out);
    add_main_window_scenes(out);
    add_home_scenes(out);
    add_pane_scenes(out);
    add_composer_scenes(out);
    add_row_scenes(out);
    add_hover_bar_scenes(out);
    add_menu_scenes(out);
    add_devices_scenes(out);
    add_dialog_scenes(out);
    add_settings_scenes(out);
    add_card_scenes(out);
    add_group_dialog_scenes(out);
    add_user_bar_scenes(out);
    add_toolkit_scenes(out);
    return out;
  }();
  return scenes;
}

}  // namespace screens
