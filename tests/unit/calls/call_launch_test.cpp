#include "calls/call_launch.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "../service/service_server.hpp"
#include "calls/call_program.hpp"
#include "calls/call_session.hpp"
#include "calls/voice_prefs.hpp"

namespace {

calls::CallLaunch launch_for(std::optional<std::int64_t> channel, std::string route,
                             calls::VoicePrefs prefs = {}) {
  auto [tx, rx] = svc::make_channel<svc::AppEvent>();
  return calls::CallLaunch{.channel = channel,
                           .launch = 7,
                           .prefs_query = calls::voice_prefs_query(prefs),
                           .route = std::move(route),
                           .title = "General \u00b7 Group",
                           .main_window = "0",
                           .background = "161616",
                           .theme = "dark",
                           .lang = "en",
                           .api = {},
                           .events = tx,
                           .repaint = {}};
}

TEST(CallPage, Address) {
  calls::VoicePrefs usb;
  usb.mic = R"(USB Mic "1")";
  usb.vol = 0.85f;
  auto hebrew = launch_for(5, "#/dm/5");
  hebrew.lang = "he";
  hebrew.theme = "light";
  struct Case {
    const char* name;
    calls::CallLaunch launch;
    std::string token;
    std::string address;
  };
  const Case cases[] = {
      {"standby", launch_for(std::nullopt, ""), "tok",
       "http://s/api/handoff/tok?to=%2F%3Fappcall%3Dstandby%26apptheme%3Ddark%26applang%3Den%26appembed%3D1"
       "%26appmuted%3Dfalse%26appdeaf%3Dfalse%26appmic%3D%26appspk%3D%26appnoise%3Dtrue%26appvol%3D1"},
      {"group channel with a named microphone", launch_for(42, "#/s/7/42", usb), "t1",
       "http://s/api/handoff/t1?to=%2F%3Fappcall%3D42%26apptheme%3Ddark%26applang%3Den%26appembed%3D1"
       "%26appmuted%3Dfalse%26appdeaf%3Dfalse%26appmic%3DUSB%2BMic%2B%25221%2522%26appspk%3D%26appnoise%"
       "3Dtrue"
       "%26appvol%3D0.85%23%2Fs%2F7%2F42"},
      {"no token", hebrew, "",
       "http://s/api/handoff/?to=%2F%3Fappcall%3D5%26apptheme%3Dlight%26applang%3Dhe%26appembed%3D1"
       "%26appmuted%3Dfalse%26appdeaf%3Dfalse%26appmic%3D%26appspk%3D%26appnoise%3Dtrue%26appvol%3D1%23%2Fdm%"
       "2F5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calls::call_page_address("http://s", c.token, c.launch), c.address);
  }
}

TEST(CallPage, SixArguments) {
  const auto l = launch_for(1, "#/dm/1");
  // The address with its one-time token goes over standard input, never into the arguments.
  EXPECT_EQ(calls::call_program_arguments("/data/QUORB Chat/quorb-call-0a1b2c3d", l, "http://s"),
            (std::vector<std::string>{"-", "General \u00b7 Group", "/data/QUORB Chat/call-web", "http://s",
                                      "0", "161616"}));
  EXPECT_EQ(calls::call_program_arguments("quorb-call", l, "http://s")[2], "call-web");
}

// The program writes its arguments (or what it read) down once it runs; wait for `want` lines.
std::vector<std::string> lines_of(const std::string& path, std::size_t want = 6) {
  std::vector<std::string> out;
  for (int i = 0; i < 500 && out.size() < want; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    out.clear();
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(line);
  }
  return out;
}

class Launching : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QUORB_CALL_EXE", QUORB_CALL_STUB, 1);
    char templ[] = "/tmp/quorb-launch-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir = templ;
    ::setenv("QUORB_STUB_ARGS", (dir + "/args").c_str(), 1);
    ::setenv("QUORB_STUB_LOG", (dir + "/stdin").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QUORB_CALL_EXE");
    ::unsetenv("QUORB_STUB_ARGS");
    ::unsetenv("QUORB_STUB_LOG");
    std::filesystem::remove_all(dir);
  }
  // Runs the launching thread's body here and returns what it posted.
  std::pair<svc::AppEvent, svc::Receiver<svc::AppEvent>> run(calls::CallLaunch l) {
    auto [tx, rx] = svc::make_channel<svc::AppEvent>();
    l.events = tx;
    l.api = svc::build_client();
    int repaints = 0;
    l.repaint = [&repaints] { ++repaints; };
    calls::start_call(std::move(l));
    EXPECT_GE(repaints, 1);
    auto first = rx.recv_for(std::chrono::seconds(5));
    EXPECT_TRUE(first.has_value());
    return {std::move(*first), std::move(rx)};
  }
  loopback::LoopbackHttpServer& server = loopback::service_server();
  std::string dir;
};

TEST_F(Launching, StartsTheProgramWithTheHandOffAddressAndReadsItsState) {
  server.answer_always(loopback::ScriptedAnswer::json(200, R"({"token":"abc"})"));
  auto [event, rx] = run(launch_for(std::nullopt, ""));
  ASSERT_TRUE(event.is<svc::AppEvent::CallHelperStarted>());
  auto started = std::get<svc::AppEvent::CallHelperStarted>(std::move(event.payload));
  EXPECT_FALSE(started.channel_id.has_value());
  EXPECT_EQ(started.launch, 7u);
  ASSERT_GT(started.process.pid, 0);
  EXPECT_TRUE(started.process.stdin_pipe.valid());
  EXPECT_FALSE(started.process.stdout_pipe.valid());  // the reader thread has it

  // The standby page's ready report arrives through the reader thread.
  auto ready = rx.recv_for(std::chrono::seconds(5));
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(std::get<svc::AppEvent::CallHelperReady>(ready->payload).pid,
            static_cast<std::uint32_t>(started.process.pid));

  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().method, "POST");
  EXPECT_EQ(requests.back().target, "/api/handoff");
  const auto args = lines_of(dir + "/args");
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[0], "-");
  const auto input = lines_of(dir + "/stdin", 1);
  ASSERT_FALSE(input.empty());
  EXPECT_TRUE(input[0].starts_with(server.base() + "/api/handoff/abc?to=%2F%3Fappcall%3Dstandby"))
      << input[0];
  EXPECT_EQ(args[1], "General \u00b7 Group");
  EXPECT_EQ(args[2], std::filesystem::path(QUORB_CALL_STUB).parent_path() / "call-web");
  EXPECT_EQ(args[3], server.base());
  EXPECT_EQ(args[4], "0");
  EXPECT_EQ(args[5], "161616");
  calls::end_process(started.process);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The child's command line, read from the first moment it is listed among this thread's
// children until the launch is over: before the program runs, the child still shows this test's
// own command line; after, the program's.
class CommandLineWatch {
 public:
  explicit CommandLineWatch(std::string secret)
      : secret_(std::move(secret)),
        tid_(static_cast<pid_t>(::syscall(SYS_gettid))),
        thread_([this] { watch(); }) {}
  ~CommandLineWatch() { stop(); }
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int looks = 0;     // command lines read while a child existed
  int showings = 0;  // of which held the secret

 private:
  void watch() {
    const std::string children = "/proc/self/task/" + std::to_string(tid_) + "/children";
    while (!done_) {
      std::istringstream pids(read_file(children));
      for (pid_t pid; pids >> pid;) {
        const std::string cmdline = read_file("/proc/" + std::to_string(pid) + "/cmdline");
        if (cmdline.empty()) continue;
        ++looks;
        if (cmdline.find(secret_) != std::string::npos) ++showings;
      }
    }
  }
  std::string secret_;
  pid_t tid_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST_F(Launching, TheHandOffTokenNeverShowsInTheProgramsCommandLine) {
  const std::string token = "tok-5e1f0c9a7d";
  server.answer_always(loopback::ScriptedAnswer::json(200, R"({"token":")" + token + R"("})"));
  CommandLineWatch watch(token);
  auto [event, rx] = run(launch_for(3, "#/dm/3"));
  ASSERT_TRUE(event.is<svc::AppEvent::CallHelperStarted>());
  auto started = std::get<svc::AppEvent::CallHelperStarted>(std::move(event.payload));
  const auto input = lines_of(dir + "/stdin", 1);  // the program is running by now
  watch.stop();
  ASSERT_FALSE(input.empty());
  EXPECT_NE(input[0].find("/api/handoff/" + token + "?to="), std::string::npos) << input[0];
  EXPECT_GT(watch.looks, 0);
  EXPECT_EQ(watch.showings, 0);
  EXPECT_EQ(read_file("/proc/" + std::to_string(started.process.pid) + "/cmdline").find(token),
            std::string::npos);
  calls::end_process(started.process);
}

// Descriptor number to what it names, as the stub found them at its start.
std::map<int, std::string> descriptors_in(const std::string& path) {
  std::map<int, std::string> out;
  for (int i = 0; i < 500 && out.empty(); ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) {
      const auto blank = line.find(' ');
      if (blank != std::string::npos) out[std::stoi(line.substr(0, blank))] = line.substr(blank + 1);
    }
  }
  return out;
}

TEST_F(Launching, TheProgramsInheritOnlyTheirStandardStreams) {
  // What a library might leave open without close-on-exec: a file and a socket.
  const int file = ::open("/dev/null", O_RDONLY);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(file, 3);
  ASSERT_GE(sock, 3);
  const std::string fds = dir + "/fds";
  ::setenv("QUORB_STUB_FDS", fds.c_str(), 1);

  {
    SCOPED_TRACE("the call window");
    server.answer_always(loopback::ScriptedAnswer::json(200, R"({"token":"t"})"));
    auto [event, rx] = run(launch_for(4, "#/dm/4"));
    ASSERT_TRUE(event.is<svc::AppEvent::CallHelperStarted>());
    auto started = std::get<svc::AppEvent::CallHelperStarted>(std::move(event.payload));
    const auto held = descriptors_in(fds);
    ASSERT_EQ(held.size(), 3u) << read_file(fds);
    EXPECT_TRUE(held.at(0).starts_with("pipe:")) << held.at(0);
    EXPECT_TRUE(held.at(1).starts_with("pipe:")) << held.at(1);
    calls::end_process(started.process);
  }
  {
    SCOPED_TRACE("the device listing");
    std::filesystem::remove(fds);
    ASSERT_TRUE(calls::list_audio_devices(QUORB_CALL_STUB).has_value());
    const auto held = descriptors_in(fds);
    ASSERT_EQ(held.size(), 3u) << read_file(fds);
    EXPECT_EQ(held.at(0), "/dev/null");
    EXPECT_TRUE(held.at(1).starts_with("pipe:")) << held.at(1);
    EXPECT_EQ(held.at(2), "/dev/null");
  }
  ::unsetenv("QUORB_STUB_FDS");
  ::close(file);
  ::close(sock);
}

TEST(CallProgramSpawn, RefusesAFirstLineThatIsNotOneLine) {
  const struct {
    const char* name;
    std::string line;
    const char* error;
  } cases[] = {
      {"a line feed", "http://s/api/handoff/t?to=%2F\nQUORBCtl.join(1,\"\",{})", "holds a line break"},
      {"a carriage return", "http://s/\r", "holds a line break"},
      {"longer than the pipe holds", std::string(1 << 20, 'a'), "too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto child =
        calls::spawn_call_program(QUORB_CALL_STUB, {"-", "t", "web", "http://s", "0", "000000"}, c.line);
    ASSERT_FALSE(child.has_value());
    EXPECT_NE(child.error().find(c.error), std::string::npos) << child.error();
  }
}

TEST_F(Launching, Failures) {
  struct Case {
    const char* name;
    loopback::ScriptedAnswer answer;
    const char* program;
    const char* error_start;
  };
  const Case cases[] = {
      {"the hand-off is refused", loopback::ScriptedAnswer::json(401, R"({"error":"not signed in"})"),
       QUORB_CALL_STUB, "not signed in"},
      {"the program cannot be started", loopback::ScriptedAnswer::json(200, R"({"token":"t"})"),
       "/no/such/quorb-call", "couldn't start the call: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.answer_always(c.answer);
    ::setenv("QUORB_CALL_EXE", c.program, 1);
    auto [event, rx] = run(launch_for(42, "#/s/7/42"));
    ASSERT_TRUE(event.is<svc::AppEvent::CallHelperFailed>());
    const auto& failed = std::get<svc::AppEvent::CallHelperFailed>(event.payload);
    EXPECT_EQ(failed.channel_id, std::optional<std::int64_t>(42));
    EXPECT_EQ(failed.launch, 7u);
    EXPECT_TRUE(failed.error.starts_with(c.error_start)) << failed.error;
  }
}

TEST_F(Launching, AnAnswerWithoutATokenLeavesItEmpty) {
  server.answer_always(loopback::ScriptedAnswer::json(200, R"({"token":5})"));
  auto [event, rx] = run(launch_for(9, "#/dm/9"));
  ASSERT_TRUE(event.is<svc::AppEvent::CallHelperStarted>());
  auto started = std::get<svc::AppEvent::CallHelperStarted>(std::move(event.payload));
  const auto input = lines_of(dir + "/stdin", 1);
  ASSERT_FALSE(input.empty());
  EXPECT_TRUE(input[0].starts_with(server.base() + "/api/handoff/?to=")) << input[0];
  calls::end_process(started.process);
}

}  // namespace
