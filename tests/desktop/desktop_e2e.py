#!/usr/bin/python3
"""The real quorb-chat on a private X server and a private session bus with the fake desktop:
closing a signed-in window hides it to a tray item the desktop shows and the item brings it
back; with no tray shown closing ends the program and --tray keeps the window up, unless a tray
comes within a short wait."""

import argparse
import ctypes
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import standin  # noqa: E402

import dbus  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WINDOW_TITLE = "QUORB Chat"


def wait_for(what, check, seconds=20.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


def start_xvfb():
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0",
                             "1600x1000x24"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        proc.kill()
        sys.exit("Xvfb did not start")
    return proc, ":" + number


def start_bus(work):
    """A private session bus with no service folders: nothing is ever activated on it."""
    config = os.path.join(work, "bus.conf")
    with open(config, "w") as f:
        f.write(f"<busconfig><type>session</type><listen>unix:dir={work}</listen><auth>EXTERNAL</auth>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
    proc = subprocess.Popen(["dbus-daemon", "--nofork", "--print-address=1", f"--config-file={config}"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return proc, proc.stdout.readline().strip()


def start_desktop(address, *args):
    proc = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "fake_desktop.py"), *args],
                            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address), stdout=subprocess.PIPE, text=True)
    assert proc.stdout.readline().strip() == "ready", "the fake desktop did not start"
    return proc


class Control:
    def __init__(self, address):
        self.bus = dbus.bus.BusConnection(address)
        self.obj = self.bus.get_object("test.FakeDesktop", "/Control", introspect=False)

    def __call__(self, method, *args):
        return getattr(self.obj, method)(*args, dbus_interface="test.FakeDesktop")

    def calls(self, name):
        return [e for e in json.loads(str(self("Log"))) if e["call"] == name]


def windows(display, visible_only=False):
    args = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else []) + ["--name", f"^{WINDOW_TITLE}$"]
    run = subprocess.run(args, env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
    return run.stdout.split()


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def ask_to_close(display, window):
    """What a window manager sends when the user closes a window: WM_DELETE_WINDOW."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(display.encode())
    assert d, "no X display"
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(d, window, 0, 0, ctypes.byref(event))
    x.XFlush(d)
    x.XCloseDisplay(d)


class Session:
    """Xvfb, the stand-in with a signed-in user, the bus and the fake desktop."""

    def __init__(self, work, server_script, watcher):
        self.work = work
        self.xvfb, self.display = start_xvfb()
        self.server, self.base = standin.start_server(server_script, 90, test_control=True)
        self.bus, self.address = start_bus(work)
        self.desktop = start_desktop(self.address, *([] if watcher else ["--no-watcher"]))
        self.control = Control(self.address)
        me = standin.call(self.base, "POST", "/_test/users", {"name": "Maya", "handle": "maya"})
        self.me = me
        folder = os.path.join(work, "QUORB Chat")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        with open(os.path.join(folder, "session-test"), "w") as f:
            f.write(me["token"])
        self.env = dict(os.environ, DISPLAY=self.display, APPDATA=work, QUORB_SERVER=self.base,
                        XDG_RUNTIME_DIR=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                        DBUS_SESSION_BUS_ADDRESS=self.address)
        self.program = None

    def start(self, binary, *args):
        self.program = subprocess.Popen([binary, *args], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)

    def signed_in(self):
        return any(c["user"] == self.me["user"]["id"] for c in standin.call(self.base, "GET", "/_test/state")["live"])

    def close(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        for proc in (self.desktop, self.bus, self.server, self.xvfb):
            proc.terminate()
            proc.wait()


def case_close_hides_to_the_tray(binary, work, server_script):
    s = Session(work, server_script, watcher=True)
    try:
        s.start(binary)
        window = int(wait_for("the window", lambda: windows(s.display, visible_only=True))[0])
        wait_for("the tray item", lambda: s.control.calls("RegisterStatusNotifierItem"))
        wait_for("the live connection", s.signed_in)
        ask_to_close(s.display, window)
        wait_for("the window to be hidden", lambda: not windows(s.display, visible_only=True))
        note = wait_for("the still-running balloon", lambda: s.control.calls("Notify"))
        assert note[0]["summary"] == "QUORB Chat is still running", note
        assert s.program.poll() is None, "the program ended"
        s.control("Activate")
        wait_for("the window to come back", lambda: windows(s.display, visible_only=True))
        s.control("ClickMenu", dbus.Int32(3))
        code = s.program.wait(timeout=10)
        assert code == 0, f"exit code {code}"
        wait_for("the item to go", lambda: s.control.calls("ItemGone"))
    finally:
        s.close()


def case_no_tray_close_quits(binary, work, server_script):
    s = Session(work, server_script, watcher=False)
    try:
        s.start(binary, "--tray")
        # No tray item is shown: a tray start keeps the window up.
        window = int(wait_for("the window", lambda: windows(s.display, visible_only=True))[0])
        wait_for("the live connection", s.signed_in)
        time.sleep(1.0)
        assert windows(s.display, visible_only=True), "the window was hidden with no tray to bring it back"
        ask_to_close(s.display, window)
        try:
            code = s.program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise AssertionError("closing did not end the program")
        assert code == 0, f"exit code {code}: {s.program.stderr.read()}"
        assert not s.control.calls("Notify"), "a balloon pointed at a tray that is not there"
    finally:
        s.close()


def case_late_tray_hides_a_tray_start(binary, work, server_script):
    """At login the panel's watcher often comes a moment after the programs it starts."""
    s = Session(work, server_script, watcher=False)
    try:
        s.start(binary, "--tray")
        wait_for("the window", lambda: windows(s.display, visible_only=True))
        time.sleep(1.0)
        s.control("ServeWatcher")
        wait_for("the tray item", lambda: s.control.calls("RegisterStatusNotifierItem"))
        wait_for("the window to be hidden", lambda: not windows(s.display, visible_only=True), seconds=5)
        assert windows(s.display), "the window is gone, not hidden"
        assert s.program.poll() is None, "the program ended"
        s.control("Activate")
        wait_for("the window to come back", lambda: windows(s.display, visible_only=True))
    finally:
        s.close()


CASES = {
    "close_hides_to_the_tray": case_close_hides_to_the_tray,
    "late_tray_hides_a_tray_start": case_late_tray_hides_a_tray_start,
    "no_tray_close_quits": case_no_tray_close_quits,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quorb-desktop-e2e-")
    os.chmod(work, 0o700)
    try:
        CASES[args.case](args.binary, work, args.server)
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
