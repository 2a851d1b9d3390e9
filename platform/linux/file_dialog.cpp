// The open-file dialog on Linux: zenity (GTK) or kdialog (KDE), whichever is installed, run as
// a child process with an argument vector (no shell) and reaped before returning.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog.hpp"

// Finds a dialog program on PATH, starts it with the settings turned into its own options, and
// turns its standard output into a list of paths. pick_files drives this: it takes the settings
// for the mode, tries zenity before kdialog, and splits the captured text at newlines. Both
// argument builders therefore ask for one path per line, so a single parser serves either program.
// The call blocks until the dialog closes.
extern char** environ;

namespace platform {
namespace {

std::optional<std::string> find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (true) {
    const auto cut = rest.find(':');
    const std::string_view dir = rest.substr(0, cut);
    // Empty PATH entries are skipped, so the current directory is not searched through them.
    if (!dir.empty()) {
      std::string candidate = std::string(dir) + "/" + std::string(name);
      struct stat info {};
      // Directories can pass the X_OK test too, hence the regular file check.
      if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    // With "/usr/bin:/bin" the first pass cuts at 8 and leaves "/bin"; the second finds no colon
    // and ends here.
    if (cut == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(cut + 1);
  }
}

struct Captured {
  int exit_code = -1;
  std::string output;
};

std::optional<Captured> run_capturing(const std::string& program, const std::vector<std::string>& args) {
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the dup2 below gives it the write end as
  // descriptor 1, which stays open across exec.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return std::nullopt;
  }
  Captured result;
  char buffer[4096];
  // Reading ends when no write end is left open, which is why the parent closed its own copy
  // first.
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  // Waiting comes after draining the pipe, since a child blocked on a full pipe would never exit.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal becomes -1, which pick_files treats like any other nonzero exit.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

std::vector<std::string> zenity_args(const PickDialogSettings& settings) {
  std::vector<std::string> args{"zenity", "--file-selection", "--title=" + settings.title, "--separator=\n"};
  if (settings.several) args.emplace_back("--multiple");
  for (const auto& filter : settings.filters) {
    // Name first: "Images" with *.png and *.jpg gives "--file-filter=Images | *.png *.jpg".
    args.push_back("--file-filter=" + filter.name + " | " + join(filter.patterns, " "));
  }
  return args;
}

std::vector<std::string> kdialog_args(const PickDialogSettings& settings) {
  std::vector<std::string> filters;
  // kdialog wants the patterns first, as in "*.png *.jpg|Images", with one filter per line.
  for (const auto& filter : settings.filters)
    filters.push_back(join(filter.patterns, " ") + "|" + filter.name);
  std::vector<std::string> args{"kdialog",           "--title", settings.title,
                                "--getopenfilename", ".",       join(filters, "\n")};
  if (settings.several) args.insert(args.end(), {"--multiple", "--separate-output"});
  return args;
}

}  // namespace

std::vector<std::string> pick_files(PickMode mode) {
  const PickDialogSettings settings = pick_dialog_settings(mode);
  std::optional<Captured> run;
  if (auto zenity = find_program("zenity")) {
    run = run_capturing(*zenity, zenity_args(settings));
  } else if (auto kdialog = find_program("kdialog")) {
    run = run_capturing(*kdialog, kdialog_args(settings));
  }
  // No dialog program, a failed start, a cancel (exit 1) or an error all yield nothing.
  if (!run || run->exit_code != 0) return {};
  std::vector<std::string> paths;
  std::string_view rest(run->output);
  while (!rest.empty()) {
    const auto cut = rest.find('\n');
    const std::string_view line = rest.substr(0, cut);
    if (!line.empty()) paths.emplace_back(line);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  if (!settings.several && paths.size() > 1) paths.resize(1);
  return paths;
}

}  // namespace platform
