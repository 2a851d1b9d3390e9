#include "platform/autostart.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

fs::path autostart_file() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home && *home ? home : "/") / ".config";
  }
  return base / "autostart" / "quorb-chat.desktop";
}

bool autostart_enabled() {
  std::error_code ec;
  return fs::exists(fs::symlink_status(autostart_file(), ec));
}

std::expected<std::string, std::string> autostart_exec_line(const fs::path& program) {
  const std::string path = program.string();
  if (path.empty()) return std::unexpected(std::string("the program's path is unknown"));
  // Inside a quoted argument ", `, $ and \ take a backslash; the value as a whole is then a
  // desktop-entry string, whose own escaping doubles every backslash again. % starts a field
  // code everywhere in Exec, so it is doubled.
  std::string out = "\"";
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return std::unexpected(std::string("the program's path holds a control character"));
    }
    switch (c) {
      case '"':
      case '`':
      case '$':
        out += "\\\\";
        out += c;
        break;
      case '\\': out += "\\\\\\\\"; break;
      case '%': out += "%%"; break;
      default: out += c;
    }
  }
  out += "\" --tray";
  return out;
}

std::expected<void, std::string> set_autostart(bool on, const fs::path& program) {
  const fs::path file = autostart_file();
  std::error_code ec;
  if (!on) {
    fs::remove(file, ec);
    if (ec) return std::unexpected("Couldn't remove " + file.string() + ": " + ec.message());
    return {};
  }
  auto exec = autostart_exec_line(program);
  if (!exec) return std::unexpected(exec.error());
  fs::create_directories(file.parent_path(), ec);
  if (ec) return std::unexpected("Couldn't create " + file.parent_path().string() + ": " + ec.message());

  const std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=QUORB Chat\n"
      "Exec=" +
      *exec +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  const fs::path temp =
      file.parent_path() / ("." + file.filename().string() + "." + std::to_string(getpid()));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      return std::unexpected("Couldn't write " + temp.string());
    }
  }
  fs::rename(temp, file, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return std::unexpected("Couldn't write " + file.string() + ": " + ec.message());
  }
  return {};
}

}  // namespace platform
