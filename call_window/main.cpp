// quorb-call: lists the audio devices, or shows the service's call page in a browser window of
// its own or inside a window of the chat program, driven over standard input and reporting on
// standard output. The plain rules live in the library beside this file; this is the Qt side.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "call_window/call_args.hpp"
#include "call_window/control_lines.hpp"
#include "call_window/device_list.hpp"
#include "call_window/page_bridge.hpp"
#include "call_window/permission_rule.hpp"
#include "call_window/stdout_lines.hpp"
#include "call_window/x11_window.hpp"

namespace {

using callwin::WindowArgs;

// Standard output as it was handed to us. fd 1 itself is pointed at standard error so that
// nothing but our own lines reaches the chat program's reader, and the engine's helper
// processes never hold that pipe open after this process is gone.
int g_out_fd = -1;

void keep_standard_streams_private(int* in_fd) {
  g_out_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  *in_fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  if (const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC); null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    close(null_fd);
  }
}

// Lines the engine writes at every start that no logging switch turns off: the failed OpenGL
// context it asks for although the window draws without one, the graphics back end it then
// finds missing, and the sandbox note when running as root. Everything else goes through.
QtMessageHandler g_previous_handler = nullptr;

void drop_engine_chatter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  static constexpr const char* kChatter[] = {
      "QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled",
      "No suitable graphics backend found",
      "Sandboxing disabled by user.",
  };
  for (const char* line : kChatter) {
    if (message.trimmed() == QLatin1String(line)) return;
  }
  if (g_previous_handler != nullptr) {
    g_previous_handler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

xcb_connection_t* qt_connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

class CallPage : public QWebEnginePage {
 public:
  CallPage(QWebEngineProfile* profile, std::string trusted_origin, std::string secret, QObject* parent)
      : QWebEnginePage(profile, parent),
        trusted_origin_(std::move(trusted_origin)),
        secret_(std::move(secret)) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &CallPage::decide);
    // Without its page process the window is a dead call that still looks alive; ending lets the
    // chat program see that the call is gone.
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [](RenderProcessTerminationStatus status, int code) {
              if (status == NormalTerminationStatus) return;
              std::fprintf(stderr, "quorb-call: the page's process ended (status %d, code %d)\n",
                           static_cast<int>(status), code);
              QCoreApplication::exit(callwin::kExitEngineFailed);
            });
  }

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                const QString& sourceID) override {
    const QByteArray utf8 = message.toUtf8();
    const QByteArray source = sourceID.toUtf8();
    const auto call =
        callwin::read_bridge_message(std::string_view(utf8.constData(), utf8.size()),
                                     std::string_view(source.constData(), source.size()), secret_);
    if (!call) return;  // the page's own logging goes nowhere
    if (call->kind == callwin::BridgeCall::Ended) {
      QCoreApplication::exit(callwin::kExitOk);
    } else {
      callwin::write_line(g_out_fd, callwin::state_line(call->args_json));
    }
  }

 private:
  // The engine never asks the user: a request left unanswered would hang the page, so every one
  // gets an explicit answer.
  void decide(const QUrl& origin, Feature feature) {
    callwin::Request request = callwin::Request::Other;
    if (feature == MediaAudioCapture) request = callwin::Request::Microphone;
    if (feature == MediaVideoCapture) request = callwin::Request::Camera;
    if (feature == MediaAudioVideoCapture) request = callwin::Request::MicrophoneAndCamera;
    const QByteArray address = origin.toString(QUrl::FullyEncoded).toUtf8();
    const bool allow = callwin::allow_request(std::string_view(address.constData(), address.size()),
                                              trusted_origin_, request);
    setFeaturePermission(origin, feature, allow ? PermissionGrantedByUser : PermissionDeniedByUser);
  }

  std::string trusted_origin_;
  std::string secret_;
};

// Lives until the process ends, so the standard-input thread can always post to it.
class Dispatcher : public QObject {
 public:
  void set_page(QWebEnginePage* page) { page_ = page; }
  void run(QString script) {
    if (page_) page_->runJavaScript(script);
  }

 private:
  QPointer<QWebEnginePage> page_;
};

// Watches the call window: its X window is marked again whenever it is made anew, an embedded
// window takes the keyboard focus on a click, and the end of the parent window ends the program.
class WindowWatch : public QObject, public QAbstractNativeEventFilter {
 public:
  WindowWatch(QWidget* window, xcb_window_t parent) : window_(window), parent_(parent) {}

  void apply() {
    xcb_connection_t* c = qt_connection();
    if (c == nullptr) return;
    const auto id = static_cast<xcb_window_t>(window_->winId());
    callwin::x11::mark_call_window(c, id, static_cast<std::uint32_t>(getpid()));
    if (parent_ == 0) {
      callwin::x11::ask_dark_frame(c, id);
    } else {
      QWindow* handle = window_->windowHandle();
      if (handle != nullptr && handle->parent() != foreign_parent()) handle->setParent(foreign_parent());
      callwin::x11::watch_for_destroy(c, parent_);
    }
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == window_ && event->type() == QEvent::WinIdChange) apply();
    if (parent_ != 0 && event->type() == QEvent::MouseButtonPress) {
      if (auto* widget = qobject_cast<QWidget*>(object); widget != nullptr && widget->window() == window_) {
        if (xcb_connection_t* c = qt_connection()) {
          callwin::x11::take_focus(c, static_cast<xcb_window_t>(window_->winId()));
        }
      }
    }
    return false;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (parent_ != 0 && type == "xcb_generic_event_t" &&
        callwin::x11::destroyed_window(static_cast<xcb_generic_event_t*>(message)) == parent_) {
      QCoreApplication::exit(callwin::kExitOk);
    }
    return false;
  }

 private:
  QWindow* foreign_parent() {
    if (foreign_ == nullptr) foreign_ = QWindow::fromWinId(parent_);
    return foreign_;
  }

  QWidget* window_;
  xcb_window_t parent_;
  QWindow* foreign_ = nullptr;
};

int run_devices() {
  const auto devices = callwin::list_audio_devices();
  if (!devices) return callwin::kExitNoSoundServer;
  for (const auto& name : devices->inputs) callwin::write_line(g_out_fd, callwin::device_line("in", name));
  for (const auto& name : devices->outputs) callwin::write_line(g_out_fd, callwin::device_line("out", name));
  return callwin::kExitOk;
}

// Connects to the display once before the engine starts: a missing display gets a clear word
// instead of the toolkit's abort, and a parent that names no window ends the program before
// any window exists.
int check_display(const WindowArgs& args) {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    std::fputs("quorb-call: cannot open the X display\n", stderr);
    return callwin::kExitEngineFailed;
  }
  const bool parent_ok = args.parent == 0 || callwin::x11::window_exists(c, args.parent);
  xcb_disconnect(c);
  return parent_ok ? callwin::kExitOk : callwin::kExitNoSuchParent;
}

int run_window(const WindowArgs& args, const char* program, int in_fd) {
  if (const int code = check_display(args); code != callwin::kExitOk) return code;

  // The engine's sandbox refuses to start as root; everywhere else it stays on.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);  // embedding and the window marks are X11's

  // The window only draws one page, so it draws without OpenGL: the toolkit's scene in
  // software and the engine's compositing on the processor. An OpenGL context, even an unused
  // one, brings the whole graphics driver into the process (a software one under a virtual
  // display), which is most of what the standby window would otherwise cost.
  setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  // The engine's start-up report (its init parameters and the like, some twenty lines each
  // start) is not ours to pass on; QT_LOGGING_RULES still turns it back on.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  g_previous_handler = qInstallMessageHandler(drop_engine_chatter);

  // The toolkit and the engine read switches from the command line; the program's own arguments
  // are not theirs, only these engine switches are: no GPU work, one page process, and the
  // engine's memory savings for small devices.
  int qt_argc = 5;
  char* qt_argv[] = {const_cast<char*>(program),
                     const_cast<char*>("--disable-gpu"),
                     const_cast<char*>("--renderer-process-limit=1"),
                     const_cast<char*>("--enable-low-end-device-mode"),
                     const_cast<char*>("--log-level=2"),
                     nullptr};
  QApplication app(qt_argc, qt_argv);
  QCoreApplication::setApplicationName(QStringLiteral("quorb-call"));

  // Made anew at each start and known only to the bridge script of the top document.
  std::string secret = callwin::make_bridge_secret();
  if (secret.empty()) {
    std::fputs("quorb-call: cannot read the system's random source\n", stderr);
    return callwin::kExitEngineFailed;
  }

  auto* profile = new QWebEngineProfile(QStringLiteral("call"), &app);
  if (!args.data_dir.empty()) {
    const QString dir = QString::fromUtf8(args.data_dir);
    profile->setPersistentStoragePath(dir);
    profile->setCachePath(dir + QStringLiteral("/cache"));
  }

  QWebEngineScript bridge;
  bridge.setName(QString::fromUtf8(callwin::kBridgeScriptName.data(), callwin::kBridgeScriptName.size()));
  bridge.setSourceCode(QString::fromStdString(callwin::bridge_script(secret)));
  bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
  bridge.setWorldId(QWebEngineScript::MainWorld);
  bridge.setRunsOnSubFrames(false);

  auto* view = new QWebEngineView;
  auto* page = new CallPage(profile, args.trusted_origin, std::move(secret), view);
  page->scripts().insert(bridge);
  const QColor background =
      args.has_background
          ? QColor((args.background >> 16) & 0xFF, (args.background >> 8) & 0xFF, args.background & 0xFF)
          : QColor(Qt::white);
  page->setBackgroundColor(background);
  view->setPage(page);
  {
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, background);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
  }
  view->setWindowTitle(QString::fromUtf8(args.title));
  view->setWindowIcon(QIcon(QStringLiteral(":/quorb-call/window_icon.png")));

  // The view's own render widget needs an OpenGL surface; a quick widget that is there from the
  // start (hidden, and kept: deleting it lets the window change its kind again) makes the
  // native window of that kind at once, so it is not made anew with a new id once the page
  // comes, after the chat program has found it.
  (new QQuickWidget(view))->hide();

  const auto parent = static_cast<xcb_window_t>(args.parent);
  auto* watch = new WindowWatch(view, parent);
  app.installEventFilter(watch);
  app.installNativeEventFilter(watch);
  if (parent != 0) {
    view->setWindowFlags(Qt::FramelessWindowHint);
    // Parked outside the parent until the chat program places it; the place is given before the
    // native window exists, so it never shows anywhere else inside the parent, not even once.
    view->setGeometry(-32000, -32000, 800, 500);
    view->winId();
    watch->apply();
    view->windowHandle()->setGeometry(-32000, -32000, 800, 500);
  } else {
    view->resize(980, 680);
    view->winId();
    watch->apply();
  }
  view->show();

  auto* dispatcher = new Dispatcher;  // never freed: see above
  dispatcher->set_page(page);
  std::thread([dispatcher, in_fd] {
    callwin::read_control_lines(in_fd, [dispatcher](std::string script) {
      QMetaObject::invokeMethod(
          dispatcher, [dispatcher, s = QString::fromStdString(script)] { dispatcher->run(s); },
          Qt::QueuedConnection);
    });
  }).detach();

  page->load(QUrl(QString::fromUtf8(args.page_url)));

  const int code = app.exec();
  app.removeNativeEventFilter(watch);
  delete view;
  std::fflush(stderr);
  // The standard-input thread may still be blocked in a read; end without running static
  // destructors under it.
  _exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that stops reading must not end the call with a signal.
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  // The chat program hands its address over standard input; one given on the command line may
  // still hold a hand-off token, which others on the machine need not read there for long.
  if (argc > 1) callwin::wipe_handoff_token(argv[1]);

  int in_fd = -1;
  keep_standard_streams_private(&in_fd);

  auto invocation = callwin::parse_arguments(args);
  if (!invocation) return invocation.error();
  if (invocation->mode == callwin::Mode::Devices) return run_devices();
  WindowArgs& window = invocation->window;
  if (window.page_url == callwin::kAddressFromInput) {
    auto address = callwin::read_first_line(in_fd, callwin::kLongestAddress);
    if (!address) {
      std::fputs("quorb-call: no page address on standard input\n", stderr);
      return callwin::kExitUsage;
    }
    window.page_url = address->empty() ? "about:blank" : std::move(*address);
  }
  return run_window(window, argv[0], in_fd);
}
