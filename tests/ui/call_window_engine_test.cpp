// The real quorb-call program under a private X server: exit codes, the page's state lines,
// the control lines on standard input, the end of input, the permission answers, and what a
// SIGKILL leaves behind.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/xvfb.hpp"
#include "tests/ui/call_window_harness.hpp"

namespace {

using namespace callwin_test;

// The test page: QUORBCtl functions that answer through the page bridge.
const char* const kPage = R"html(<!doctype html>
<html><body style="background:#00ff00">
<script>
var say = function (x) { QUORBApp.state(x); };
function ask(what) {
  var done = false;
  var answer = function (text) { if (!done) { done = true; say(what + " " + text); } };
  setTimeout(function () { answer("unanswered"); }, 10000);
  var media = function (constraints) {
    navigator.mediaDevices.getUserMedia(constraints).then(function (stream) {
      stream.getTracks().forEach(function (t) { t.stop(); });
      answer("granted");
    }, function (e) { answer(e.name === "NotAllowedError" ? "denied" : "error " + e.name); });
  };
  if (what === "mic") media({ audio: true });
  if (what === "camera") media({ video: true });
  if (what === "both") media({ audio: true, video: true });
  if (what === "geolocation") navigator.geolocation.getCurrentPosition(function () { answer("granted"); },
      function (e) { answer(e.code === 1 ? "denied" : "error " + e.code); });
  if (what === "notifications") Notification.requestPermission().then(answer, function (e) { answer("error " + e); });
}
window.QUORBCtl = {
  echo: function () { say.apply(null, arguments); },
  raw: function () { window.quorb_state.apply(null, arguments); },
  later: function (ms, x) { setTimeout(function () { say(x); }, ms); },
  end_later: function (ms) { setTimeout(function () { QUORBApp.ended(); }, ms); },
  go: function (url) { location.href = url; },
  frame: function (src) {
    var f = document.getElementById("f");
    f.onload = function () { setTimeout(function () { say("frame loaded"); }, 300); };
    f.src = src;
  },
  promise: function () { window.quorb_state("p").then(function (v) { say("resolved " + typeof v); }); },
  ask: ask
};
say("loaded");
</script></body></html>
)html";

// Google Test builds a new fixture object for each test, so every test gets a fresh home folder
// while the X server is shared by the whole suite. The programs a test starts are locals of its
// body, so they are ended before home_ goes and removes the folder they write to.
class CallWindowEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new quorb_test::Xvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  // A fatal failure in SetUp makes Google Test skip the test body, so no program is started
  // without a display.
  void SetUp() override { ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start"; }

  // Built anew on each call, so a test can change its copy with set_env without touching another
  // run. DISPLAY is read from the test process at that moment.
  std::vector<std::string> env() const { return base_environment(home_.path()); }

  // Runs the program with args after its own path as argv[0]. Child passes that path to execve,
  // which does no PATH search.
  std::unique_ptr<Child> start(const std::vector<std::string>& args,
                               std::vector<std::string> environment = {}) {
    std::vector<std::string> argv = {call_program()};
    argv.insert(argv.end(), args.begin(), args.end());
    // An empty list means the default environment, so a program cannot be started with no
    // variables at all through this helper.
    if (environment.empty()) environment = env();
    return std::make_unique<Child>(argv, environment);
  }

  // A call window on the test page, its first line read.
  std::unique_ptr<Child> start_on_page(const PageServer& page, const std::string& trusted,
                                       std::vector<std::string> extra_args = {},
                                       std::vector<std::string> environment = {}) {
    // The order is the program's own: page address, title, data folder, trusted origin. Extra
    // arguments follow, the first of them being the parent window.
    std::vector<std::string> args = {page.origin() + "/", "Call", home_.path() + "/web", trusted};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    auto child = start(args, std::move(environment));
    // This wait covers the start of the engine as well as the page load, so it gets twice the
    // default limit of line().
    const auto first = child->line(60s);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failure
    // here the test still goes on with the child.
    EXPECT_EQ(first, "state [\"loaded\"]") << child->error_output();
    return child;
  }

  static quorb_test::Xvfb* xvfb_;
  TempDir home_;
};

quorb_test::Xvfb* CallWindowEngine::xvfb_ = nullptr;

// Pins the exit codes: 1 for a failed device listing, 2 for bad arguments or no address, 3 for an
// unusable parent, 4 for no display.
TEST_F(CallWindowEngine, ExitCodesWithoutAWindow) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool no_display;
    int code;
  } cases[] = {
      {"no argument", {}, false, 2},
      {"the switch in other case", {"--DEVICES"}, false, 2},
      {"three arguments", {"http://127.0.0.1:9/", "t", "/tmp/x"}, false, 2},
      {"a parent that is no window",
       {"http://127.0.0.1:9/", "t", "/tmp/x", "http://127.0.0.1:9", "123456789"},
       false,
       3},
      {"a negative parent", {"http://127.0.0.1:9/", "t", "/tmp/x", "http://127.0.0.1:9", "-5"}, false, 3},
      {"the device listing without a sound server", {"--devices"}, false, 1},
      {"no display", {"http://127.0.0.1:9/", "t", "/tmp/x", "http://127.0.0.1:9"}, true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto environment = env();
    // set_env drops the old DISPLAY entry before it adds this one, so the program sees a single
    // value, naming a display that is not there.
    if (c.no_display) set_env(environment, "DISPLAY", ":31999");
    auto child = start(c.args, environment);
    // Reads until standard output closes, so wait_exit below normally finds the program ended or
    // about to end.
    EXPECT_EQ(child->rest_of_output(), "");  // nothing on standard output
    EXPECT_EQ(child->wait_exit(), c.code);
    // Read after the exit, so it holds all that the program itself wrote to standard error.
    const std::string errors = child->error_output();
    if (c.no_display) {
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
  }
  // The address to come over standard input, which ends without a whole line.
  auto child = start({"-", "t", home_.path() + "/web", "http://127.0.0.1:9"});
  // Must come before close_input, after which send does nothing. Without a line feed the address
  // never counts as complete.
  child->send("http://127.0.0.1:9/api/handoff/");
  child->close_input();
  EXPECT_EQ(child->rest_of_output(), "");
  EXPECT_EQ(child->wait_exit(), 2);
  // Code 2 also stands for bad arguments, so only the message shows that the missing address was
  // the reason.
  EXPECT_NE(child->error_output().find("no page address on standard input"), std::string::npos)
      << child->error_output();
}

TEST_F(CallWindowEngine, StateLinesCarryTheArgumentListAsJson) {
  // Declared before the child and so destroyed after it: the server outlives the program that
  // loads from it.
  PageServer page(kPage);
  // A parent that is not a number gives a window of its own.
  auto child = start_on_page(page, page.origin(), {"not-a-number", "1e1f22"});
  const struct {
    const char* command;
    const char* line;
  } cases[] = {
      {"QUORBCtl.echo('plain')", R"(state ["plain"])"},
      {"QUORBCtl.echo(JSON.stringify({standby:true,muted:false,deaf:false}))",
       R"(state ["{\"standby\":true,\"muted\":false,\"deaf\":false}"])"},
      {"QUORBCtl.echo('two\\nlines')", R"(state ["two\nlines"])"},
      {"QUORBCtl.echo('\u05e9\u05dc\u05d5\u05dd \u00fc')",
       "state [\"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xc3\xbc\"]"},
      {"QUORBCtl.echo('\\ud800')", R"(state ["\ud800"])"},
      {"QUORBCtl.echo(5)", "state [5]"},
      {"QUORBCtl.echo()", "state [null]"},  // QUORBApp.state always passes its one argument
      {"QUORBCtl.raw('a','b')", R"(state ["a","b"])"},
      {"QUORBCtl.raw()", "state []"},
      {"QUORBCtl.promise()", R"(state ["p"])"},
      {"", R"(state ["resolved undefined"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // An empty command sends nothing and reads one more line. The promise case needs this, as it
    // prints once for the call and once when the promise resolves.
    if (*c.command != '\0') child->send(std::string(c.command) + "\n");
    EXPECT_EQ(child->line(), c.line);
  }
}

TEST_F(CallWindowEngine, OnlyWholeControlLinesRunInOrder) {
  PageServer page(kPage);
  auto child = start_on_page(page, page.origin());
  // Each line that must not run would print its name before the next one that must.
  child->send("QUORBCtl.echo('crlf')\r\n");
  // Valid script, but it does not begin with QUORBCtl, so it must be dropped.
  child->send("QUORBApp.state('foreign')\n");
  child->send(" QUORBCtl.echo('leading blank')\n");
  // The byte 0xFF cannot occur in UTF-8, so the whole line must be dropped, not repaired.
  child->send("QUORBCtl.echo('\xff invalid')\n");
  // This line and the next print nothing in any case. They show that a call that throws and a line
  // that does not parse leave the later lines working.
  child->send("QUORBCtl.nosuch()\n");
  child->send("QUORBCtl.echo(\n");  // does not parse
  child->send("\n");
  // Two lines in one write: the program must split its input at line feeds, not at reads.
  child->send("QUORBCtl.echo('one')\nQUORBCtl.echo('two')\n");
  child->send("QUORBCtl.ec");
  // The pause lets the first half arrive in a read of its own, so the program has to keep it and
  // join it to the rest.
  std::this_thread::sleep_for(300ms);
  child->send("ho('split')\n");
  const std::vector<std::string> expected = {"crlf", "one", "two", "split"};
  for (const auto& word : expected) {
    EXPECT_EQ(child->line(), "state [\"" + word + "\"]");
  }

  // The end of input keeps the window and the page; the unfinished last line never runs; the
  // page's own end ends the program with 0.
  child->send("QUORBCtl.later(800,'alive')\nQUORBCtl.end_later(1500)\nQUORBCtl.echo('partial')");
  child->close_input();
  // Had the unfinished line run, its "partial" would have been printed at once, ahead of this
  // answer, which comes after 800 ms.
  EXPECT_EQ(child->line(), R"(state ["alive"])");
  EXPECT_EQ(child->wait_exit(), 0);
  // The program has ended, so this finds leftover output, if there is any, such as a line printed
  // between "alive" and the end.
  EXPECT_EQ(child->line(1s), std::nullopt);
}

// Microphone and camera are granted only if the page's origin equals the trusted one. Location and
// notifications are denied even then.
TEST_F(CallWindowEngine, PermissionsFollowTheTrustedOrigin) {
  PageServer page(kPage);
  auto environment = env();
  // Fake capture devices, so that a granted request succeeds on a machine without any.
  set_env(environment, "QTWEBENGINE_CHROMIUM_FLAGS", "--use-fake-device-for-media-stream");
  const std::string port = std::to_string(page.port());
  // In every case but the first, the trusted text is a true prefix of the page's origin, so a
  // plain prefix comparison would grant. With port 41234, for example, the last case trusts port
  // 4123. The case names tell which character follows the prefix.
  const struct {
    const char* name;
    std::string page_host;
    std::string trusted;
    std::vector<std::pair<const char*, const char*>> answers;
  } cases[] = {
      {"the exact origin",
       "127.0.0.1",
       "http://127.0.0.1:" + port,
       {{"mic", "granted"},
        {"camera", "granted"},
        {"both", "granted"},
        {"geolocation", "denied"},
        {"notifications", "denied"}}},
      {"the origin followed by a colon",
       "127.0.0.1",
       "http://127.0.0.1",
       {{"mic", "denied"}, {"both", "denied"}}},
      {"the origin followed by a dot",
       "127.0.0.1",
       "http://127.0.0",
       {{"mic", "denied"}, {"camera", "denied"}}},
      {"the origin followed by a letter", "localhost", "http://localhos", {{"mic", "denied"}}},
      {"the origin followed by a digit",
       "127.0.0.1",
       "http://127.0.0.1:" + port.substr(0, port.size() - 1),
       {{"mic", "denied"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {call_program(), page.origin_as(c.page_host) + "/", "Call",
                                     home_.path() + "/web", c.trusted};
    // Local to the loop body, so one program is ended before the next starts on the same data
    // folder.
    Child child(argv, environment);
    ASSERT_EQ(child.line(60s), R"(state ["loaded"])") << child.error_output();
    for (const auto& [what, answer] : c.answers) {
      SCOPED_TRACE(what);
      child.send(std::string("QUORBCtl.ask('") + what + "')\n");
      // The page answers each request once and says "unanswered" after 10 seconds, well inside the
      // 30 seconds of line(). An ignored request thus shows up as a wrong answer, and no late one
      // can be taken for the next.
      EXPECT_EQ(child.line(), "state [\"" + std::string(what) + " " + answer + "\"]");
    }
  }
}

TEST_F(CallWindowEngine, AnEmptyAddressShowsABlankPageWithTheBridge) {
  auto child = start({"", "Call", home_.path() + "/web", "http://127.0.0.1:9"});
  // No QUORBCtl on a blank page: a line that closes the wrapper's try block still runs.
  const std::string ask = "QUORBCtl.x}catch(e){QUORBApp.state(location.href)}try{\n";
  // A blank page prints no "loaded" line to wait for, so the request is sent again until an answer
  // comes. Reading QUORBCtl.x throws there because the name is undefined, and the catch block then
  // reports the address.
  EXPECT_TRUE(eventually(
      [&] {
        child->send(ask);
        return child->line(500ms) == R"(state ["about:blank"])";
      },
      60s))
      << child->error_output();
}

TEST_F(CallWindowEngine, UsesTheDataFolderItIsGiven) {
  PageServer page(kPage);
  // The parent folder "given" does not exist either, so the program has to create both levels.
  const std::string folder = home_.path() + "/given/call-web";
  Child child({call_program(), page.origin() + "/", "Call", folder, page.origin()}, env());
  ASSERT_EQ(child.line(60s), R"(state ["loaded"])") << child.error_output();
  // Polled, since the engine may fill the folder after the page has loaded. The error_code
  // overloads keep a folder that is not there yet from throwing out of the check.
  EXPECT_TRUE(eventually([&] {
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) && !std::filesystem::is_empty(folder, ec);
  }));
}

TEST_F(CallWindowEngine, AFrameOfAnotherOriginCannotSpeakForThePage) {
  // The frame, from another origin, logs what the bridge logs, also from a script that names
  // itself as the bridge script; only the top document's bridge functions reach standard output.
  const char* frame = R"html(<!doctype html><script>
    console.debug("\u0001quorb-call:state [\"forged\"]");
    console.debug("\u0001quorb-call:ended");
    try { window.quorb_state("from the frame's bridge"); } catch (e) {}
    var forged = ['console.debug("\\u0001quorb-call:state [\\"named\\"]")',
                  'console.debug("\\u0001quorb-call::state [\\"no secret\\"]")',
                  'console.debug("\\u0001quorb-call:00000000000000000000000000000000:ended")',
                  'console.debug("\\u0001quorb-call:ended")'];
    forged.forEach(function (code) { eval(code + "\n//# sourceURL=userscript:quorb-call-bridge"); });
  </script>)html";
  std::string html = kPage;
  // Puts the frame element before the first script tag, whose length is 8, so that QUORBCtl.frame
  // can find it by its id.
  html.replace(html.find("<script>"), 8, "<iframe id=f></iframe><script>");
  PageServer page(html, false, frame);
  auto child = start_on_page(page, page.origin());
  child->send("QUORBCtl.frame('" + page.origin_as("localhost") + "/frame')\n");
  // The page says this 300 ms after the frame's load event, when the frame's script has run. A
  // forged line that got through would be read here first.
  EXPECT_EQ(child->line(), R"(state ["frame loaded"])");
  child->send("QUORBCtl.echo('after')\n");
  EXPECT_EQ(child->line(), R"(state ["after"])");
  // A forged "ended" that was believed would have ended the program by now.
  EXPECT_TRUE(child->running());
}

TEST_F(CallWindowEngine, AReaderThatStopsReadingDoesNotEndTheCall) {
  PageServer page(kPage);
  auto child = start_on_page(page, page.origin());
  // Closes the only reading end, so the program's later writes fail with a broken pipe.
  child->close_output();
  for (int i = 0; i < 5; ++i) child->send("QUORBCtl.echo('into a closed pipe')\n");
  child->send("QUORBCtl.end_later(1500)\n");
  // wait_exit gives the negative signal number for a program ended by a signal, so 0 also rules
  // out a death by SIGPIPE.
  EXPECT_EQ(child->wait_exit(), 0) << child->error_output();
}

TEST_F(CallWindowEngine, TheEndOfThePageProcessEndsTheProgram) {
  PageServer page(kPage);
  auto child = start_on_page(page, page.origin());
  pid_t renderer = 0;
  // Child puts the program into a process group of its own, where the engine's helpers are found
  // too.
  for (pid_t pid : live_group_members(child->pid())) {
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (text.find("--type=renderer") != std::string::npos) renderer = pid;
  }
  // Has to stop the test here: kill with process id 0 would signal the test's own process group.
  ASSERT_NE(renderer, 0) << "no page process found";
  kill(renderer, SIGKILL);
  EXPECT_EQ(child->wait_exit(), 4);
  const std::string errors = child->error_output();
  // Code 4 is also the code for a missing display, so the message has to tell the two apart.
  EXPECT_NE(errors.find("quorb-call: the page's process ended"), std::string::npos) << errors;
}

TEST_F(CallWindowEngine, APageOfAnotherOriginKeepsTheBridgeButGetsNoMicrophone) {
  PageServer page(kPage);
  auto environment = env();
  set_env(environment, "QTWEBENGINE_CHROMIUM_FLAGS", "--use-fake-device-for-media-stream");
  auto child = start_on_page(page, page.origin(), {}, environment);
  child->send("QUORBCtl.ask('mic')\n");
  // Shows that the microphone can be granted in this very run, so the later denial comes from the
  // change of origin.
  EXPECT_EQ(child->line(), R"(state ["mic granted"])");
  // The page leaves the trusted origin: the bridge and the control lines follow it, the
  // microphone does not.
  child->send("QUORBCtl.go('" + page.origin_as("localhost") + "/')\n");
  // The new page's own "loaded" line proves that the bridge works on the other origin as well.
  EXPECT_EQ(child->line(60s), R"(state ["loaded"])");
  child->send("QUORBCtl.ask('mic')\n");
  EXPECT_EQ(child->line(), R"(state ["mic denied"])");
}

TEST_F(CallWindowEngine, SigkillLeavesNoEngineProcess) {
  PageServer page(kPage);
  auto child = start_on_page(page, page.origin());
  const pid_t group = child->pid();
  // With no helper running, the check for leftovers below would pass without proving anything.
  ASSERT_GT(live_group_members(group).size(), 1u) << "the engine's helper processes were expected";
  // A positive id hits the main process alone, not its group, so the helpers have to notice its
  // death and end by themselves.
  kill(child->pid(), SIGKILL);
  EXPECT_EQ(child->wait_exit(), -SIGKILL);
  // The helpers need some time to go, so this polls for up to 20 seconds. It must happen before
  // the child is destroyed, as its destructor kills the whole group.
  EXPECT_TRUE(eventually([&] { return live_group_members(group).empty(); }, 20s))
      << live_group_members(group).size() << " processes left";
  // Nothing else holds the chat program's end of standard output open.
  EXPECT_EQ(child->line(5s), std::nullopt);
}

}  // namespace
