// The tray thread in a program of its own, with every action in its real form: it starts a
// child that watches its parent, as the call program watches the window it lives in, prints
// "ready CHILD SHOWN" and waits. The desktop tests click the item and its menu and see what
// the program does.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "notify/tray_thread.hpp"

int main() {
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    while (getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    _exit(0);
  }
  const auto tray = notify::start_tray_thread();
  std::printf("ready %d %d\n", static_cast<int>(child), notify::tray_item_shown(tray) ? 1 : 0);
  std::fflush(stdout);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
