#pragma once

// SIGTERM and SIGINT end the program through its normal shut-down, also while a signed-in
// user's window only hides on close.

#include <functional>

namespace app {

// Installs the handlers and the thread that watches them; once per process.
void install_termination_watch();
// Called from the watching thread when a signal arrived (a repaint request of the window).
void set_termination_waker(std::function<void()> waker);
bool termination_requested();

}  // namespace app
