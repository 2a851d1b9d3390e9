#include "calls/call_launch.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "calls/call_program.hpp"
#include "calls/call_state_reader.hpp"
#include "service/base_url.hpp"
#include "service/form_urlencoded.hpp"

extern char** environ;

namespace calls {

namespace {

// Starting a thread is the one failure the program does not survive.
template <class F>
void spawn_detached(F&& body) {
  try {
    std::thread(std::forward<F>(body)).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace

std::string call_page_address(const std::string& base_url, const std::string& token,
                              const CallLaunch& launch) {
  const std::string call = launch.channel ? std::to_string(*launch.channel) : std::string("standby");
  const std::string path = fmt::format("/?appcall={}&apptheme={}&applang={}&appembed=1{}{}", call,
                                       launch.theme, launch.lang, launch.prefs_query, launch.route);
  return fmt::format("{}/api/handoff/{}?to={}", base_url, token, svc::form_urlencode(path));
}

std::vector<std::string> call_program_arguments(const std::filesystem::path& program,
                                                const CallLaunch& launch, const std::string& base_url) {
  const auto folder = program.parent_path();
  const auto web_data = folder.empty() ? std::filesystem::path("call-web") : folder / "call-web";
  return {"-", launch.title, web_data.string(), base_url, launch.main_window, launch.background};
}

std::expected<svc::ChildProcess, std::string> spawn_call_program(const std::filesystem::path& program,
                                                                 const std::vector<std::string>& args,
                                                                 std::string_view first_line) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
  svc::UniqueFd in_read(in[0]), in_write(in[1]);
  if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
  svc::UniqueFd out_read(out[0]), out_write(out[1]);

  // The first line goes into the pipe before the program exists, so it is never anywhere but
  // in this process and the pipe. Both ends are still ours here: a line that did not fit whole
  // would block, so one longer than the pipe holds is refused.
  // A line break inside would make the rest a line of its own, which the program would take for
  // a control line.
  if (first_line.find_first_of("\r\n") != std::string_view::npos) {
    return std::unexpected(std::string("the call page address holds a line break"));
  }
  std::string line(first_line);
  line += '\n';
  const int capacity = ::fcntl(in_write.get(), F_GETPIPE_SZ);
  if (capacity > 0 && line.size() > static_cast<std::size_t>(capacity)) {
    return std::unexpected(std::string("the call page address is too long"));
  }
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(in_write.get(), line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(os_error_text(n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
  // Descriptors of this process that were opened without close-on-exec (by libraries, say)
  // would stay open in the call program for as long as it runs: sockets to the service among
  // them. It needs only its three standard streams.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::string program_text = program.string();
  std::vector<std::string> owned = args;
  std::vector<char*> argv;
  argv.push_back(program_text.data());
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program_text.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(os_error_text(rc));
  return svc::ChildProcess{pid, std::move(in_write), std::move(out_read), {}};
}

void start_call(CallLaunch launch) {
  const std::optional<std::int64_t> channel = launch.channel;
  const std::uint64_t number = launch.launch;
  auto events = launch.events;
  auto repaint = launch.repaint;
  const auto fail = [&](std::string error) {
    events.send(svc::AppEvent::CallHelperFailed{std::move(error), channel, number});
  };

  [&] {
    const auto answer = svc::api_request(launch.api, "POST", "/api/handoff", std::nullopt);
    if (!answer) return fail(answer.error());
    std::string token;
    if (answer->is_object()) {
      const auto it = answer->find("token");
      if (it != answer->end() && it->is_string()) token = it->get<std::string>();
    }
    const std::string base = svc::base_url();
    const auto address = call_page_address(base, token, launch);
    const auto program = call_helper_path();
    if (!program) return fail("couldn't start the call: " + program.error());
    auto child = spawn_call_program(*program, call_program_arguments(*program, launch, base), address);
    if (!child) return fail("couldn't start the call: " + child.error());
    const pid_t pid = child->pid;
    svc::UniqueFd out = std::move(child->stdout_pipe);
    // Sent before the reader exists, so the window's first report can never reach the UI ahead
    // of the window it is about (a ready report for an unknown window is dropped).
    // When the UI has gone the event is dropped with the process record: its pipes close and
    // the program, which ends with its parent window, is not killed here.
    events.send(svc::AppEvent::CallHelperStarted{std::move(*child), channel, number});
    spawn_detached([out = std::move(out), pid, events, repaint]() mutable {
      call_status_reader(std::move(out), pid, std::move(events), std::move(repaint));
    });
  }();
  if (repaint) repaint();
}

void start_call_thread(CallLaunch launch) {
  spawn_detached([launch = std::move(launch)]() mutable { start_call(std::move(launch)); });
}

}  // namespace calls
