#include "platform/autostart.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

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

namespace {

constexpr std::string_view kEntryGroup = "[Desktop Entry]";

// The file as lines without their line feeds, and whether the last one had one.
struct EntryText {
  std::vector<std::string> lines;
  bool final_newline = true;
};

std::optional<EntryText> read_entry(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream whole;
  whole << in.rdbuf();
  if (in.bad()) return std::nullopt;
  const std::string text = whole.str();
  EntryText out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      out.lines.push_back(text.substr(start));
      out.final_newline = false;
      break;
    }
    out.lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// Where a key's value starts in its line of the [Desktop Entry] group, read as desktop-entry
// readers do: the first such line counts, blanks around "=" are not part of key or value,
// localised forms ("Key[de]") are other keys.
struct KeyAt {
  std::size_t line = 0;
  std::size_t value_start = 0;
  std::string value;
};

std::optional<KeyAt> find_key(const EntryText& entry, std::string_view key) {
  bool in_group = false;
  for (std::size_t i = 0; i < entry.lines.size(); ++i) {
    std::string_view line = entry.lines[i];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_group = line == kEntryGroup;
      continue;
    }
    if (!in_group) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = line.substr(0, eq);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    if (name != key) continue;
    std::size_t start = eq + 1;
    while (start < line.size() && blank(line[start])) ++start;
    std::string_view value = line.substr(start);
    while (!value.empty() && blank(value.back())) value.remove_suffix(1);
    return KeyAt{i, start, std::string(value)};
  }
  return std::nullopt;
}

bool has_entry_group(const EntryText& entry) {
  return std::ranges::any_of(entry.lines, [](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line == kEntryGroup;
  });
}

// Booleans as the desktop's own key-file reader takes them.
std::optional<bool> boolean(const std::optional<KeyAt>& at) {
  if (!at) return std::nullopt;
  if (at->value == "true" || at->value == "1") return true;
  if (at->value == "false" || at->value == "0") return false;
  return std::nullopt;
}

bool entry_on(const EntryText& entry) {
  return has_entry_group(entry) && boolean(find_key(entry, "Hidden")) != true &&
         boolean(find_key(entry, "X-GNOME-Autostart-enabled")) != false;
}

// The program an Exec value starts and where in the value (as written) its arguments begin:
// the string escapes undone first, then the quoting rule, then %% as %. Nothing for a value
// whose first argument is not closed.
struct ExecProgram {
  std::string program;
  std::size_t rest = 0;
};

std::optional<ExecProgram> exec_program(std::string_view value) {
  // Each unescaped character with the offset just past its escape in the written value.
  std::string text;
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char n = value[++i];
      c = n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    }
    text += c;
    ends.push_back(i + 1);
  }
  std::string arg;
  std::size_t i = 0;
  if (!text.empty() && text[0] == '"') {
    for (i = 1;; ++i) {
      if (i >= text.size()) return std::nullopt;
      if (text[i] == '"') break;
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
      arg += text[i];
    }
    ++i;
    if (i < text.size() && text[i] != ' ') return std::nullopt;
  } else {
    while (i < text.size() && text[i] != ' ') arg += text[i++];
  }
  std::string program;
  for (std::size_t k = 0; k < arg.size(); ++k) {
    if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%') ++k;
    program += arg[k];
  }
  return ExecProgram{program, i == 0 ? 0 : ends[i - 1]};
}

// The program's path as the first argument of an Exec value.
std::expected<std::string, std::string> exec_program_field(const fs::path& program) {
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
  out += "\"";
  return out;
}

// Written whole: a temporary beside the file, then renamed over it.
std::expected<void, std::string> write_whole(const fs::path& file, const std::string& text,
                                             std::optional<fs::perms> perms) {
  std::error_code ec;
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
  if (perms) fs::permissions(temp, *perms, ec);
  fs::rename(temp, file, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return std::unexpected("Couldn't write " + file.string() + ": " + ec.message());
  }
  return {};
}

}  // namespace

bool autostart_enabled() {
  const auto entry = read_entry(autostart_file());
  return entry && entry_on(*entry);
}

std::expected<std::string, std::string> autostart_exec_line(const fs::path& program) {
  auto field = exec_program_field(program);
  if (!field) return field;
  return *field + " --tray";
}

std::expected<void, std::string> refresh_autostart(const fs::path& program) {
  const fs::path file = autostart_file();
  auto entry = read_entry(file);
  if (!entry || !entry_on(*entry)) return {};
  const auto exec = find_key(*entry, "Exec");
  if (!exec) return {};
  const auto current = exec_program(exec->value);
  // Only an absolute path to a file of our name is ours to move; anything else was put
  // there on purpose.
  if (!current || current->program == program.string() || current->program.empty() ||
      current->program.front() != '/' || fs::path(current->program).filename() != program.filename()) {
    return {};
  }
  auto field = exec_program_field(program);
  if (!field) return std::unexpected(field.error());
  std::string& line = entry->lines[exec->line];
  const std::string_view value = std::string_view(line).substr(exec->value_start);
  line = line.substr(0, exec->value_start) + *field + std::string(value.substr(current->rest));
  std::string text;
  for (std::size_t i = 0; i < entry->lines.size(); ++i) {
    text += entry->lines[i];
    if (i + 1 < entry->lines.size() || entry->final_newline) text += '\n';
  }
  std::error_code ec;
  const auto status = fs::status(file, ec);
  return write_whole(file, text, ec ? std::nullopt : std::optional(status.permissions()));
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
  return write_whole(file, text, std::nullopt);
}

}  // namespace platform
