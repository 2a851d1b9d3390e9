#pragma once

// The process-wide interface language. The UI thread writes it; `translate` reads it on any
// thread, and a reader may see a change one call late.

namespace i18n {

// True while the interface is Hebrew; false at start.
bool ui_is_hebrew();
void set_ui_hebrew(bool hebrew);

}  // namespace i18n
