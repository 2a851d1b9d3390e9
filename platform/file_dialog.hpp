#pragma once

// The file dialog: the pick modes (attachments or one picture), their titles and filters, and the dialog
// itself.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Attach: several files of any type (the composer). Picture: one picture (profile, group icon).
enum class PickMode { Attach, Picture };

// The target of a pick (0 none, 1 profile picture, 2 group icon) decides the mode.
inline PickMode pick_mode_for_target(long long target) {
  return target == 0 ? PickMode::Attach : PickMode::Picture;
}

// What the dialog shows for a mode: its title and its filters (name, glob patterns), the
// first filter being the one shown first.
struct PickFilter {
  std::string name;
  std::vector<std::string> patterns;
};
struct PickDialogSettings {
  std::string title;
  std::vector<PickFilter> filters;
  bool several = false;
};
PickDialogSettings pick_dialog_settings(PickMode mode);

// The paths a set QUORB_PICK value stands for: split at every ";", empty parts dropped.
// Nothing (use the dialog) when the value is absent or not valid UTF-8.
std::optional<std::vector<std::string>> pick_override(const char* value);

// QUORB_PICK's paths when it is set, otherwise the dialog's.
std::vector<std::string> pick_files_or_override(PickMode mode);

// Shows the desktop's open-file dialog and blocks until it closes; the chosen paths in the
// dialog's order, empty when cancelled or when no dialog can be shown.
std::vector<std::string> pick_files(PickMode mode);

// Body of the picker thread: delivers the paths when there are any, nothing otherwise.
void file_picker_thread(PickMode mode, const std::function<void(std::vector<std::string>)>& deliver);

// Runs file_picker_thread on a detached thread; false when no thread could be started.
bool start_file_picker_thread(PickMode mode, std::function<void(std::vector<std::string>)> deliver);

bool valid_utf8(std::string_view text);

}  // namespace platform
