// A minimal X drag-and-drop source for the end-to-end tests: it offers files (as text/uri-list)
// to a target window the way a file manager does, step by step as told on standard input, and
// reports the target's answers on standard output.
//
//   xdnd_source FILE...            then lines on standard input:
//   enter WINDOW                   XdndEnter to the window (decimal or 0x hex id)
//   position X Y                   XdndPosition at window coordinates; prints "status ACCEPT"
//   leave                          XdndLeave
//   drop                           XdndDrop; prints "finished ACCEPTED" once the target is done
//
// Every request for the offered data is answered while the source waits, at any step.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Source {
  Display* d = nullptr;
  Window self = None;
  Window target = None;
  std::string offer;  // the uri-list
  Atom enter, position, status, leave, drop, finished, selection, uri_list, targets, copy;

  Atom atom(const char* name) { return XInternAtom(d, name, False); }

  void send(Atom type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(self);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
  }

  void answer(const XSelectionRequestEvent& r) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    if (r.selection == selection && r.target == uri_list) {
      XChangeProperty(d, r.requestor, r.property, uri_list, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offer.data()), static_cast<int>(offer.size()));
      reply.xselection.property = r.property;
    } else if (r.selection == selection && r.target == targets) {
      const Atom list[] = {targets, uri_list};
      XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list), 2);
      reply.xselection.property = r.property;
    }
    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
    XFlush(d);
    std::cerr << "xdnd_source: answered a request" << std::endl;
  }

  // Serves requests until a client message of the type arrives (its event returned) or the time
  // runs out; with type None it only serves for the time.
  std::optional<XClientMessageEvent> pump(Atom type, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest) answer(e.xselectionrequest);
        if (e.type == ClientMessage && type != None && e.xclient.message_type == type) return e.xclient;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
  }
};

std::string file_uri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Source s;
  s.d = XOpenDisplay(nullptr);
  if (!s.d) {
    std::cerr << "xdnd_source: no display" << std::endl;
    return 1;
  }
  for (int i = 1; i < argc; ++i) s.offer += file_uri(argv[i]) + "\r\n";
  s.enter = s.atom("XdndEnter");
  s.position = s.atom("XdndPosition");
  s.status = s.atom("XdndStatus");
  s.leave = s.atom("XdndLeave");
  s.drop = s.atom("XdndDrop");
  s.finished = s.atom("XdndFinished");
  s.selection = s.atom("XdndSelection");
  s.uri_list = s.atom("text/uri-list");
  s.targets = s.atom("TARGETS");
  s.copy = s.atom("XdndActionCopy");
  s.self = XCreateSimpleWindow(s.d, DefaultRootWindow(s.d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(s.d, s.selection, s.self, CurrentTime);
  XFlush(s.d);

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "enter") {
      std::string id;
      in >> id;
      s.target = static_cast<Window>(std::stoul(id, nullptr, 0));
      s.send(s.enter, 5L << 24, static_cast<long>(s.uri_list), 0, 0);
      s.pump(None, 0.2);
      std::cout << "entered" << std::endl;
    } else if (word == "position") {
      int x = 0, y = 0, rx = 0, ry = 0;
      in >> x >> y;
      Window child = None;
      XTranslateCoordinates(s.d, s.target, DefaultRootWindow(s.d), x, y, &rx, &ry, &child);
      s.send(s.position, 0, (static_cast<long>(rx) << 16) | ry, CurrentTime, static_cast<long>(s.copy));
      const auto answer = s.pump(s.status, 5.0);
      std::cout << "status " << (answer ? (answer->data.l[1] & 1) : -1) << std::endl;
      s.pump(None, 0.5);  // the target may ask what is offered
    } else if (word == "leave") {
      s.send(s.leave, 0, 0, 0, 0);
      s.pump(None, 0.2);
      std::cout << "left" << std::endl;
    } else if (word == "drop") {
      s.send(s.drop, 0, CurrentTime, 0, 0);
      const auto done = s.pump(s.finished, 10.0);
      std::cout << "finished " << (done ? (done->data.l[1] & 1) : -1) << std::endl;
    } else if (!word.empty()) {
      std::cout << "unknown " << word << std::endl;
    }
  }
  XDestroyWindow(s.d, s.self);
  XCloseDisplay(s.d);
  return 0;
}
