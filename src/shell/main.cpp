#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat_app.hpp"
#include "app/command_line.hpp"
#include "app/self_test.hpp"
#include "platform/single_instance.hpp"
#include "shell/window_start.hpp"

int main(int argc, char** argv) {
  // A peer closing a socket must give an error on the write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv, argv + argc);

  if (app::has_switch(args, "--probe")) {
    app::run_self_test(args, [](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    });
    return 0;
  }

  if (const auto pid = app::after_pid(args)) platform::wait_for_pid(*pid);

  platform::InstanceIdentity identity;
  identity.tray_title = std::string("quorb_tray ") + app::kBuildId;
  if (platform::single_instance_check(identity)) return 0;
  // Later starts find this instance by its marker window.
  const platform::TrayMarkerWindow marker(identity);

  if (auto ran = app::run_main_window(args); !ran) {
    std::fprintf(stderr, "Error: %s\n", ran.error().c_str());
    return 1;
  }
  return 0;
}
