#include "calls/call_launch.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "../service/service_server.hpp"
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
  EXPECT_EQ(calls::call_program_arguments("/data/QUORB Chat/quorb-call-0a1b2c3d", "addr", l, "http://s"),
            (std::vector<std::string>{"addr", "General \u00b7 Group", "/data/QUORB Chat/call-web", "http://s",
                                      "0", "161616"}));
  EXPECT_EQ(calls::call_program_arguments("quorb-call", "addr", l, "http://s")[2], "call-web");
}

// The program writes its arguments down once it runs; wait for all six.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> out;
  for (int i = 0; i < 500 && out.size() < 6; ++i) {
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
  EXPECT_TRUE(args[0].starts_with(server.base() + "/api/handoff/abc?to=%2F%3Fappcall%3Dstandby")) << args[0];
  EXPECT_EQ(args[1], "General \u00b7 Group");
  EXPECT_EQ(args[2], std::filesystem::path(QUORB_CALL_STUB).parent_path() / "call-web");
  EXPECT_EQ(args[3], server.base());
  EXPECT_EQ(args[4], "0");
  EXPECT_EQ(args[5], "161616");
  calls::end_process(started.process);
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
  const auto args = lines_of(dir + "/args");
  ASSERT_FALSE(args.empty());
  EXPECT_TRUE(args[0].starts_with(server.base() + "/api/handoff/?to=")) << args[0];
  calls::end_process(started.process);
}

}  // namespace
