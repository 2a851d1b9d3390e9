// A stand-in for the call window program with scripted behaviour, chosen by environment
// variables so that a test can start it the way quorb-chat does:
//   QUORB_STUB_MODE     "exit": end at once; "hang": keep stdout open and never end (listing)
//   QUORB_STUB_DEVICES  what "--devices" prints (default: one input, one output)
//   QUORB_STUB_ARGS     a file that receives the arguments, one per line
//   QUORB_STUB_LOG      a file that receives every standard-input line
//   QUORB_STUB_FDS      a file that receives the program's open descriptors at its start, one
//                       "N TARGET" a line
// A page address of "-" is read from standard input's first line, as the real program does.
// In call mode it answers like a page: "state" lines for a standby page, a join and mute,
// and "echo " followed by each other line read. With a parent window and a display it puts a
// child window of class "webview" with its process id under that parent.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void say(const std::string& line) {
  const std::string out = line + "\n";
  [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, out.data(), out.size());
}

void state(bool standby, bool muted, bool deaf) {
  say(std::string("state [\"{\\\"standby\\\":") + (standby ? "true" : "false") +
      ",\\\"muted\\\":" + (muted ? "true" : "false") + ",\\\"deaf\\\":" + (deaf ? "true" : "false") + "}\"]");
}

void put_child_window(unsigned long parent) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  const Window w = XCreateSimpleWindow(d, parent, -32000, -32000, 1, 1, 0, 0, 0x161616);
  XClassHint hint{const_cast<char*>("webview"), const_cast<char*>("webview")};
  XSetClassHint(d, w, &hint);
  const long pid = ::getpid();
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XMapWindow(d, w);
  XFlush(d);
  // The connection stays open for the life of the process, so the window does too.
}

// What this process holds open, the directory being read excepted.
void write_descriptors(const std::string& path) {
  std::string out;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == ::dirfd(dir)) continue;
      char target[512] = {};
      const std::string link = std::string("/proc/self/fd/") + entry->d_name;
      [[maybe_unused]] const auto n = ::readlink(link.c_str(), target, sizeof target - 1);
      out += std::string(entry->d_name) + " " + target + "\n";
    }
    ::closedir(dir);
  }
  std::ofstream(path) << out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = env("QUORB_STUB_MODE");
  if (argc < 2) return 2;
  if (const auto path = env("QUORB_STUB_FDS"); !path.empty()) write_descriptors(path);
  if (std::strcmp(argv[1], "--devices") == 0) {
    const char* devices = std::getenv("QUORB_STUB_DEVICES");
    const std::string out = devices ? devices : "in\tStub Mic\nout\tStub Speaker\n";
    [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, out.data(), out.size());
    if (mode == "hang") {
      for (;;) ::pause();
    }
    return 0;
  }
  if (argc < 5) return 2;
  if (mode == "exit") return 0;
  if (const auto path = env("QUORB_STUB_ARGS"); !path.empty()) {
    std::ofstream args(path);
    for (int i = 1; i < argc; ++i) args << argv[i] << '\n';
  }
  std::string address = argv[1];
  const auto log_path = env("QUORB_STUB_LOG");
  if (address == "-") {
    std::getline(std::cin, address);
    if (!log_path.empty()) std::ofstream(log_path, std::ios::app) << address << '\n';
  }
  if (argc >= 6 && std::strtoul(argv[5], nullptr, 10) != 0 && !env("DISPLAY").empty())
    put_child_window(std::strtoul(argv[5], nullptr, 10));
  if (address.find("appcall%3Dstandby") != std::string::npos) state(true, false, false);

  // Never outlive a test by much.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::minutes(3));
    std::_Exit(0);
  }).detach();

  bool muted = false, deaf = false;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!log_path.empty()) {
      std::ofstream log(log_path, std::ios::app);
      log << line << '\n';
    }
    if (line.starts_with("QUORBCtl.join(")) {
      state(false, muted, deaf);
    } else if (line.starts_with("QUORBCtl.mute(")) {
      muted = line.starts_with("QUORBCtl.mute(true)");
      state(false, muted, deaf);
    } else if (line.starts_with("QUORBCtl.deaf(")) {
      deaf = line.starts_with("QUORBCtl.deaf(true)");
      state(false, muted, deaf);
    } else {
      say("echo " + line);
    }
  }
  // Like the real program, the end of standard input leaves the window running.
  for (;;) ::pause();
}
