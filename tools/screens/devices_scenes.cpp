// The audio devices panel in its popup: the input panel with a marked device, a Hebrew and a
// long name; the output panel with the volume held; and the panel while devices are listed.
#include <optional>
#include <string>
#include <vector>

#include "scene.hpp"
#include "toolkit/area.hpp"
#include "ui/devices_panel.hpp"
#include "ui/popup_host.hpp"

namespace screens {

namespace {

// Shows the audio devices panel in its popup with made-up device names. Each entry in
// add_devices_scenes holds one DevicesState, which is copied into a new DevicesRun. That opens the
// popup in the first frame and moves the pointer in the second, after the popup has been drawn
// once.
struct DevicesState {
  ui::Popup::DeviceKind kind = ui::Popup::DeviceKind::Input;
  bool loading = false;
  std::string current;
  float volume = 1.0f;
  // Where the pointer rests from the second frame on, relative to the popup's top-left corner.
  std::optional<tk::Vec2> pointer;
  // Has an effect only together with pointer. The button is pressed and never released, so the
  // slider is still held in the picture.
  bool hold = false;
};

class DevicesRun : public SceneRun {
 public:
  // The panel works on volume_, its own copy, while s_ keeps the starting value.
  explicit DevicesRun(DevicesState s) : s_(std::move(s)) { volume_ = s_.volume; }
  void frame(SceneFrame& f) override {
    tk::central_panel(f.ctx, f.palette.bg, 0, [](tk::Ui&) {});
    if (f.index == 0) popup_ = ui::Popup{ui::Popup::DevicesPanel{s_.kind}, 24, 24};
    const std::vector<std::string>& names = s_.kind == ui::Popup::DeviceKind::Input ? inputs_ : outputs_;
    ui::popup_host(f.ctx, f.palette, popup_, [&](tk::Ui& ui, ui::Popup&) {
      // A null list means the devices are still being listed, which is different from an empty
      // one.
      ui::devices_panel(ui, f.palette, s_.kind, s_.loading ? nullptr : &names, s_.current, noise_, volume_);
    });
    if (f.index == 1 && s_.pointer) {
      // The 24s repeat the place given to the popup above and must change with it.
      const tk::Vec2 at = tk::Vec2{24 + 6, 24 + 6} + *s_.pointer;
      f.move(at);
      if (s_.hold) f.press(at);
    }
  }

 private:
  DevicesState s_;
  std::optional<ui::Popup> popup_;
  bool noise_ = true;
  float volume_ = 1.0f;
  std::vector<std::string> inputs_{"Built-in Audio Analog Stereo", "USB Headset",
                                   "\xd7\x9e\xd7\x99\xd7\xa7\xd7\xa8\xd7\x95\xd7\xa4\xd7\x95\xd7\x9f "
                                   "\xd7\x97\xd7\x99\xd7\xa6\xd7\x95\xd7\xa0\xd7\x99",
                                   "Monitor of a very long sound card name that wraps across the row"};
  std::vector<std::string> outputs_{"Built-in Audio Analog Stereo", "HDMI / DisplayPort 2"};
};

}  // namespace

void add_devices_scenes(std::vector<Scene>& out) {
  using Kind = ui::Popup::DeviceKind;
  // For the held volume, x is 10 + 6 + 0.65 * 246 = 175.9, the spot on the slider that stands for
  // 0.65, so the press agrees with the starting volume.
  const struct {
    const char* name;
    const char* about;
    DevicesState state;
  } scenes[] = {
      {"devices-input",
       "the input devices panel: a marked device, a Hebrew and a long name, a hovered row",
       {Kind::Input, false, "USB Headset", 1.0f, tk::Vec2{100, 150}, false}},
      {"devices-output",
       "the output devices panel with the volume held at 0.65",
       {Kind::Output, false, "", 0.65f, tk::Vec2{10 + 6 + 0.65f * (278 - 20 - 12), 180}, true}},
      {"devices-loading",
       "the panel while the devices are being listed",
       {Kind::Input, true, "", 1.0f, {}, false}},
  };
  for (const auto& s : scenes) {
    out.push_back({s.name, s.about, {340, 420}, 5, [state = s.state](tk::Context&, const Variant&) {
                     return std::make_unique<DevicesRun>(state);
                   }});
  }
}

}  // namespace screens
