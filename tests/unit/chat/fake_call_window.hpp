#pragma once

// A sleeping child process standing in for a running call window: the call's process record
// holds the write end of a pipe whose read end the test keeps, so it can read the command lines
// the page would receive. The child is killed when the call ends, or at the latest when this
// object goes.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "app/chat_app.hpp"

namespace chattest {

class FakeCallWindow {
 public:
  FakeCallWindow() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    write_end_ = svc::UniqueFd(fds[1]);
    read_end_ = svc::UniqueFd(fds[0]);
    ::fcntl(read_end_.get(), F_SETFL, ::fcntl(read_end_.get(), F_GETFL) | O_NONBLOCK);
  }
  FakeCallWindow(const FakeCallWindow&) = delete;
  FakeCallWindow& operator=(const FakeCallWindow&) = delete;
  ~FakeCallWindow() {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Makes the app's call a running one on this process (once).
  void run_in(app::ChatApp& app, std::int64_t channel_id, std::string title) {
    app.call_session = calls::CallSession{};
    app.call_session->channel_id = channel_id;
    app.call_session->title = std::move(title);
    app.call_session->process = svc::ChildProcess{pid_, std::move(write_end_), {}, {}};
  }
  // Everything written to the page since the last call.
  std::string received() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(read_end_.get(), buf, sizeof buf)) > 0;)
      out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  svc::UniqueFd write_end_, read_end_;
};

}  // namespace chattest
