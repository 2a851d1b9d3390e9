// Plays the running program for the install tests.
//   update_install_stub check BASE_URL BUILD              one update check as the running program
//                                                        with build BUILD; prints its result
//   update_install_stub install NEW_FILE hidden|shown   installs NEW_FILE over itself, exit 0 on success
//   update_install_stub [--tray] --after PID             the new version: appends its path and
//                                                        arguments to $QUORB_STUB_RECORD
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/user_folders.hpp"
#include "updater/install.hpp"
#include "updater/update_check.hpp"

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "check") {
    auto settings = updater::system_update_settings(argv[3]);
    settings.base_url = argv[2];
    const auto result = updater::check_for_update(settings);
    if (const auto* ready = std::get_if<updater::Ready>(&result)) {
      std::printf("ready %s\n", ready->update.path.c_str());
    } else if (const auto* failed = std::get_if<updater::Failed>(&result)) {
      std::printf("failed %s\n", failed->error.c_str());
    } else {
      std::printf("up to date\n");
    }
    return 0;
  }
  if (argc == 4 && std::string_view(argv[1]) == "install") {
    const svc::StagedUpdate update{"stub", argv[2]};
    auto installed = updater::install_update_and_restart(update, std::string_view(argv[3]) == "hidden",
                                                         updater::system_install_settings());
    if (!installed) {
      std::fprintf(stderr, "%s\n", installed.error().c_str());
      return 3;
    }
    return 0;
  }
  if (const char* record = std::getenv("QUORB_STUB_RECORD")) {
    std::ofstream out(record, std::ios::app);
    out << platform::program_path().string();
    for (int i = 1; i < argc; ++i) out << ' ' << argv[i];
    out << '\n';
  }
  return 0;
}
