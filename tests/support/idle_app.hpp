#pragma once
// An application object that starts nothing, with its settings in a private folder: the set-up
// the benchmarks and the screens gallery share before they fill the application by hand.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "i18n/ui_language.hpp"
#include "tests/support/idle_workers.hpp"

namespace support {

// Points this process's settings at <temp>/<prefix>-<pid>, never at the user's own.
inline void settings_aside(std::string_view prefix) {
  const auto folder = std::filesystem::temp_directory_path() / fmt::format("{}-{}", prefix, ::getpid());
  std::filesystem::create_directories(folder);
  ::setenv("APPDATA", folder.c_str(), 1);
}

// Its own UI host, idle workers and desktop, settings aside, an English system language.
inline std::unique_ptr<app::ChatApp> idle_app(std::string_view settings_prefix) {
  settings_aside(settings_prefix);
  app::AppSetup setup;
  setup.ui = std::make_shared<app::UiHost>();
  setup.desktop = std::make_shared<IdleDesktop>();
  setup.workers = std::make_shared<IdleWorkers>();
  setup.os_ui_is_hebrew = [] { return false; };
  return app::ChatApp::create(std::move(setup));
}

// The same for a caller that has set the interface language already: building the application
// picks one, and the caller's stays.
inline std::unique_ptr<app::ChatApp> idle_app_keeping_language(std::string_view settings_prefix) {
  const bool hebrew = i18n::ui_is_hebrew();
  auto a = idle_app(settings_prefix);
  i18n::set_ui_hebrew(hebrew);
  return a;
}

}  // namespace support
