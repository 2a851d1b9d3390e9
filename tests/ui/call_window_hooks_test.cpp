// Finding and placing the call window through the shipped window hooks on a private X server:
// the call window is the "webview" child of the main window that the call's process made.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "app/window_hooks.hpp"
#include "tests/support/xvfb.hpp"

// Last: Xlib's macros (None, Bool, ...) would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

class CallWindowHooks : public testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = std::make_unique<quorb_test::Xvfb>(); }
  static void TearDownTestSuite() { xvfb_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    display_.reset(XOpenDisplay(xvfb_->display().c_str()));
    ASSERT_TRUE(display_);
  }
  Display* d() { return display_.get(); }

  Window window(Window parent, const char* cls, long pid, const char* title = nullptr) {
    const Window w = XCreateSimpleWindow(d(), parent, -32000, -32000, 800, 500, 0, 0, 0);
    XClassHint hint{const_cast<char*>(cls), const_cast<char*>(cls)};
    XSetClassHint(d(), w, &hint);
    if (title) XStoreName(d(), w, title);
    XChangeProperty(d(), w, XInternAtom(d(), "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(d(), w);
    XSync(d(), False);
    return w;
  }
  // The hooks send their requests on a connection of their own: the server may take a moment
  // to get to them.
  XWindowAttributes settled_geometry(Window w, int x, int width) {
    XWindowAttributes a{};
    for (int i = 0; i < 200; ++i) {
      XSync(d(), False);
      XGetWindowAttributes(d(), w, &a);
      if (a.x == x && a.width == width) break;
      usleep(10000);
    }
    return a;
  }

  static inline std::unique_ptr<quorb_test::Xvfb> xvfb_;
  std::unique_ptr<Display, DisplayCloser> display_;
  std::shared_ptr<app::WindowHooks> hooks_ = app::make_x11_window_hooks();
};

TEST_F(CallWindowHooks, TheCallsOwnWindowIsFoundAndPlaced) {
  EXPECT_FALSE(hooks_->main_window_id().has_value());
  EXPECT_FALSE(hooks_->find_call_window("webview", 4242).has_value());

  const Window main = window(DefaultRootWindow(d()), "quorb-chat", ::getpid(), app::kMainWindowTitle);
  ASSERT_EQ(hooks_->main_window_id(), std::optional<unsigned long>(main));
  // An earlier call's window that is still going away, and another class of the same process.
  window(main, "webview", 1111);
  window(main, "other", 4242);
  EXPECT_FALSE(hooks_->find_call_window("webview", 4242).has_value());
  // The toolkit may put the web view one level down inside its own window.
  const Window holder = window(main, "holder", 4242);
  const Window mine = window(holder, "webview", 4242);
  ASSERT_EQ(hooks_->find_call_window("webview", 4242), std::optional<unsigned long>(mine));

  hooks_->place_window(mine, 12, 34, 560, 90);
  auto a = settled_geometry(mine, 12, 560);
  EXPECT_EQ(a.x, 12);
  EXPECT_EQ(a.y, 34);
  EXPECT_EQ(a.width, 560);
  EXPECT_EQ(a.height, 90);
  hooks_->place_window(mine, -32000, -32000, 800, 500);
  a = settled_geometry(mine, -32000, 800);
  EXPECT_EQ(a.x, -32000);
  EXPECT_EQ(a.width, 800);

  // A main window that is gone is looked for anew.
  XDestroyWindow(d(), main);
  XSync(d(), False);
  EXPECT_FALSE(hooks_->main_window_id().has_value());
  EXPECT_FALSE(hooks_->find_call_window("webview", 4242).has_value());
}

}  // namespace
