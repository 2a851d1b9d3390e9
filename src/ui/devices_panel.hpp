#pragma once

// The audio devices panel inside its popup: a header, the default entry and the listed devices
// (or "Loading…" while they are being listed), then noise suppression for the input panel or
// the output volume for the output panel. The panel keeps no state; it draws from what it is
// given and reports what the user did, which the application then applies and sends on.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "theme/palette.hpp"
#include "toolkit/ui.hpp"
#include "ui/overlays.hpp"

namespace ui {

inline constexpr float kVolumeStep = 0.05f;

// A row of the full width, 36 high, sensing clicks under ("dev", row_id). The label is shown as
// given (callers translate interface texts), in display order. True when clicked, or when
// hovered while the primary button completes a click this frame.
bool device_menu_row(tk::Ui& ui, const theme::Palette& palette, std::string_view row_id,
                     std::string_view label, bool marked);

// A horizontal slider over 0…1 in the rectangle. Pressing or dragging sets the value to the
// step nearest the pointer; true when it did (the value may be unchanged at a step's edge).
bool volume_slider(tk::Ui& ui, const tk::Rect& rect, std::string_view id, float& value,
                   const theme::Palette& palette);

struct DevicesPanelResult {
  std::optional<std::string> chosen;  // a device picked this frame; "" is the default device
  bool noise_toggled = false;
  bool volume_changed = false;
  bool released = false;  // a pointer button went up this frame (output panel only)
};

// names: the kind's listed devices, or null while they are being listed. current: the stored
// device ("" = the default). noise and volume are changed in place. Nothing is drawn below the
// device rows in the frame a device is chosen.
DevicesPanelResult devices_panel(tk::Ui& ui, const theme::Palette& palette, Popup::DeviceKind kind,
                                 const std::vector<std::string>* names, std::string_view current, bool& noise,
                                 float& volume);

}  // namespace ui
