// The main window's hidden state as the shipped hooks read it from a private X server: a
// withdrawn window is hidden, a minimised one or one on another workspace is not.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/window_hooks.hpp"
#include "platform/single_instance.hpp"
#include "tests/support/xvfb.hpp"

// Last: Xlib's macros (None, Bool, ...) would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

constexpr long kNormalState = 1;
constexpr long kIconicState = 3;
constexpr long kWithdrawnState = 0;

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

class X11WindowHooksTest : public testing::Test {
 protected:
  // One server for the program: the hooks keep their connection for the life of the process.
  static void SetUpTestSuite() { xvfb_ = std::make_unique<quorb_test::Xvfb>(); }
  static void TearDownTestSuite() { xvfb_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    display_.reset(XOpenDisplay(xvfb_->display().c_str()));
    ASSERT_TRUE(display_);
  }

  Display* d() { return display_.get(); }

  // A top-level window with the main window's title, unmapped.
  Window make_main_window() {
    const Window w = XCreateSimpleWindow(d(), DefaultRootWindow(d()), 0, 0, 200, 100, 0, 0, 0);
    XStoreName(d(), w, app::kMainWindowTitle);
    XSync(d(), False);
    return w;
  }
  void set_wm_state(Window w, long state) {
    const Atom wm_state = XInternAtom(d(), "WM_STATE", False);
    const long value[2] = {state, 0};
    XChangeProperty(d(), w, wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 2);
    XSync(d(), False);
  }
  // What a pager asks of the window manager.
  void switch_workspace(long number) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = DefaultRootWindow(d());
    e.xclient.message_type = XInternAtom(d(), "_NET_CURRENT_DESKTOP", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = number;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d(), DefaultRootWindow(d()), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d(), False);
  }
  // Waits for what the window manager does in its own time.
  static bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return done();
  }

  static inline std::unique_ptr<quorb_test::Xvfb> xvfb_;
  std::unique_ptr<Display, DisplayCloser> display_;
  std::shared_ptr<app::WindowHooks> hooks_ = app::make_x11_window_hooks();
};

// Each case as a window manager leaves the window; without one there is no WM_STATE at all.
TEST_F(X11WindowHooksTest, HiddenMeansWithdrawnNotMinimised) {
  struct Case {
    const char* name;
    bool mapped;
    std::optional<long> wm_state;
    bool hidden;
  };
  const Case cases[] = {
      {"shown, no window manager", true, std::nullopt, false},
      {"shown", true, kNormalState, false},
      {"unmapped, no window manager", false, std::nullopt, true},
      {"minimised", false, kIconicState, false},
      {"withdrawn", false, kWithdrawnState, true},
      {"unmapped on its way to withdrawn", false, kNormalState, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Window w = make_main_window();
    if (c.wm_state) set_wm_state(w, *c.wm_state);
    if (c.mapped) XMapWindow(d(), w);
    XSync(d(), False);
    EXPECT_EQ(hooks_->main_window_hidden(), c.hidden);
    XDestroyWindow(d(), w);
    XSync(d(), False);
  }
  // No such window: nothing is hidden.
  EXPECT_FALSE(hooks_->main_window_hidden());
}

// Through a real window manager: minimising and switching to another workspace keep the window
// "not hidden", hiding it through the hooks makes it hidden.
TEST_F(X11WindowHooksTest, MinimisedByTheWindowManagerIsNotHidden) {
  struct WindowManager {
    pid_t pid = ::fork();
    ~WindowManager() {
      if (pid <= 0) return;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  } wm;
  ASSERT_GE(wm.pid, 0);
  if (wm.pid == 0) {
    ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Set once the window manager is ready for clients; windows mapped before may stay unmanaged.
  const Atom ready = XInternAtom(d(), "_NET_CLIENT_LIST", False);
  auto root_has = [&](Atom property) {
    int count = 0;
    Atom* props = XListProperties(d(), DefaultRootWindow(d()), &count);
    bool found = false;
    for (int i = 0; i < count; ++i) found = found || props[i] == property;
    if (props) XFree(props);
    return found;
  };
  ASSERT_TRUE(eventually([&] { return root_has(ready); })) << "the window manager did not start";

  const Window w = make_main_window();
  auto viewable = [&] {
    XWindowAttributes attrs{};
    return XGetWindowAttributes(d(), w, &attrs) && attrs.map_state == IsViewable;
  };
  // A map request that reaches the window manager while it is still starting can be lost;
  // asking again until it takes the window keeps the test independent of that moment.
  ASSERT_TRUE(eventually([&] {
    XMapWindow(d(), w);
    XSync(d(), False);
    for (int i = 0; i < 10 && !viewable(); ++i) std::this_thread::sleep_for(20ms);
    return viewable();
  })) << "the window manager never showed the window";
  EXPECT_FALSE(hooks_->main_window_hidden());

  XIconifyWindow(d(), w, DefaultScreen(d()));
  XSync(d(), False);
  ASSERT_TRUE(eventually([&] { return !viewable(); })) << "not minimised";
  EXPECT_FALSE(hooks_->main_window_hidden());

  // Brought back as a second start does it, then left behind on its workspace while the user
  // switches to another: unmapped again, and still not hidden.
  ASSERT_TRUE(platform::show_main_window(app::kMainWindowTitle));
  ASSERT_TRUE(eventually(viewable)) << "not restored";
  EXPECT_FALSE(hooks_->main_window_hidden());
  switch_workspace(1);
  ASSERT_TRUE(eventually([&] { return !viewable(); })) << "still shown on the other workspace";
  EXPECT_FALSE(hooks_->main_window_hidden());
  switch_workspace(0);
  ASSERT_TRUE(eventually(viewable)) << "not shown on its own workspace";

  // Hidden as closing to the tray does it.
  hooks_->hide_main_window();
  EXPECT_TRUE(eventually([&] { return hooks_->main_window_hidden(); }));

  // Closed to the tray while minimised: the window manager must let go of it, not keep it
  // marked minimised, or it never counts as hidden.
  ASSERT_TRUE(platform::show_main_window(app::kMainWindowTitle));
  ASSERT_TRUE(eventually(viewable)) << "not shown again";
  XIconifyWindow(d(), w, DefaultScreen(d()));
  XSync(d(), False);
  ASSERT_TRUE(eventually([&] { return !viewable(); })) << "not minimised again";
  hooks_->hide_main_window();
  EXPECT_TRUE(eventually([&] { return hooks_->main_window_hidden(); }));
}

}  // namespace
