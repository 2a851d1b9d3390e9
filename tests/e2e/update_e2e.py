#!/usr/bin/python3
"""The self-update of the real program: a copy of quorb-chat in a temporary folder is offered a
newer build by the stand-in, downloads and verifies it, installs it over itself once its window
is hidden and restarts into it with "--tray --after PID"; the restarted program removes the
replaced file.

Two ways to the hidden window: closing the signed-in window to a tray item that a fake desktop
shows (the window's own install), and a window hidden from outside with no tray at all (the
update thread's install). Under a window manager a minimised window and one on another
workspace get no install."""

import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "desktop"))

import standin  # noqa: E402
from window_e2e import start_xvfb, wait_for, windows  # noqa: E402

NEWER_BUILD = "2099.01.01-0000"
# How often the update thread looks at the window.
UPDATER_WAKE_SECONDS = 20
DOWNLOAD_PATH = "/dl/quorb-chat"


def call(base, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(base + path, data=data, method=method)
    if data is not None:
        request.add_header("Content-Type", "application/json")
    with urllib.request.urlopen(request, timeout=30) as answer:
        return json.load(answer)


def processes_running(program):
    """Process ids and arguments of every process started from this file."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = [a.decode() for a in f.read().split(b"\0") if a]
        except OSError:
            continue
        if args and args[0] == program:
            found.append((int(pid), args[1:]))
    return found


class Update:
    """The copy of the program, the newer build beside it and what is checked after the restart."""

    def __init__(self, binary, work):
        self.work = work
        self.app_dir = os.path.join(work, "app")
        os.makedirs(self.app_dir)
        self.program = os.path.join(self.app_dir, "quorb-chat")
        # Without its debug sections and symbols: a debug build, the sanitizer one above all, is
        # larger than any update may be.
        subprocess.run(["objcopy", "--strip-all", binary, self.program], check=True)
        # The newer build is the same program with a few bytes after its end, which the loader
        # ignores, so the swapped file can be told from the old one; the manifest's build id
        # makes it newer.
        with open(self.program, "rb") as f:
            self.content = f.read() + b"\0newer build\0"
        self.newer = os.path.join(work, "newer")
        with open(self.newer, "wb") as f:
            f.write(self.content)
        self.debug_log = os.path.join(work, "debug.log")
        self.staged = os.path.join(self.app_dir, f"quorb-chat-{NEWER_BUILD}.new")
        self.old = None
        self.restarted = []

    def env(self, base):
        return {"LOCALAPPDATA": os.path.join(self.work, "local"), "QUORB_SERVER": base,
                "QUORB_DEBUG_LOG": self.debug_log}

    def offer(self, base):
        call(base, "POST", "/_test/update", {
            "manifest": {"build": NEWER_BUILD, "url": DOWNLOAD_PATH,
                         "sha256": hashlib.sha256(self.content).hexdigest(), "size": len(self.content)},
            "files": {DOWNLOAD_PATH: self.newer}})

    def start(self, env):
        with open(os.path.join(self.work, "old.out"), "w") as out:
            self.old = subprocess.Popen([self.program], env=env, stdout=out, stderr=subprocess.STDOUT)

    def log(self):
        return open(self.debug_log).read() if os.path.exists(self.debug_log) else ""

    def check_restart(self, base):
        try:
            code = self.old.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the old program did not end: {self.log()}")
        assert code == 0, f"the old program ended with {code}: {self.log()}"
        # The new program must not be offered the same build again.
        call(base, "POST", "/_test/update", {"manifest": None})

        self.restarted = wait_for("the restarted program", lambda: processes_running(self.program))
        assert self.restarted[0][1] == ["--tray", "--after", str(self.old.pid)], self.restarted
        with open(self.program, "rb") as f:
            assert f.read() == self.content, "the program file is not the new build"
        assert not os.path.exists(self.staged), "the staged file was left"
        assert not os.path.exists(os.path.join(self.app_dir, f"quorb-chat-{NEWER_BUILD}.part"))
        # The new program's clean-up removes the replaced file.
        wait_for("the replaced file to go", lambda: not os.path.exists(self.program + ".old"))
        downloads = call(base, "GET", f"/_test/requests?path={DOWNLOAD_PATH}")["requests"]
        assert len(downloads) == 1, downloads
        # The restarted program may report that nothing is offered any more; nothing else failed.
        failures = [line for line in self.log().splitlines()
                    if line.startswith("update") and not line.startswith("update: check failed: ")]
        assert not failures, failures
        assert os.path.exists(f"/proc/{self.restarted[0][0]}"), "the restarted program ended"

    def stop(self):
        for pid, _ in self.restarted or processes_running(self.program):
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass
        if self.old and self.old.poll() is None:
            self.old.kill()
            self.old.wait()
        deadline = time.monotonic() + 10
        while processes_running(self.program) and time.monotonic() < deadline:
            time.sleep(0.1)


def case_closed_to_the_tray(binary, server_script, work):
    import desktop_e2e

    update = Update(binary, work)
    s = desktop_e2e.Session(work, server_script, watcher=True)
    try:
        update.offer(s.base)
        update.start(dict(s.env, **update.env(s.base)))
        s.program = update.old
        window = int(wait_for("the window", lambda: windows(s.display, visible_only=True))[0])
        wait_for("the tray item", lambda: s.control.calls("RegisterStatusNotifierItem"))
        wait_for("the live connection", s.signed_in)
        # Staged, and reported to the window, which applies it in its next frame.
        wait_for("the staged update", lambda: os.path.exists(update.staged), seconds=40)
        time.sleep(1.0)
        desktop_e2e.ask_to_close(s.display, window)
        update.check_restart(s.base)
    finally:
        update.stop()
        s.close()


def case_hidden_without_a_tray(binary, server_script, work):
    update = Update(binary, work)
    xvfb, display = start_xvfb()
    server, base = standin.start_server(server_script, 110, test_control=True)
    try:
        update.offer(base)
        update.start(dict(os.environ, DISPLAY=display, APPDATA=work, XDG_RUNTIME_DIR=work, **update.env(base)))
        # Signed out and with no tray, the window is hidden from outside; the update thread
        # finds it hidden and installs by itself.
        found = wait_for("the window", lambda: windows(display))
        subprocess.run(["xdotool", "windowunmap", found[0]], env=dict(os.environ, DISPLAY=display), check=True)
        update.check_restart(base)
    finally:
        update.stop()
        server.terminate()
        server.wait()
        xvfb.terminate()
        xvfb.wait()


def start_openbox(display):
    """The window manager, once it manages windows: one mapped before that may stay unmanaged."""
    env = dict(os.environ, DISPLAY=display)
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def managing():
        run = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True)
        return "window id" in run.stdout

    wait_for("the window manager", managing)
    return wm


def case_kept_while_minimised_or_away(binary, server_script, work):
    """Under a window manager a minimised window and one on another workspace are unmapped as well;
    neither is hidden, so the update thread installs nothing until the window is withdrawn."""
    update = Update(binary, work)
    xvfb, display = start_xvfb()
    wm = start_openbox(display)
    server, base = standin.start_server(server_script, 110, test_control=True)
    x = dict(os.environ, DISPLAY=display)

    def xdotool(*args):
        subprocess.run(["xdotool", *args], env=x, check=True)

    def still_running(what):
        assert update.old.poll() is None, f"the program ended while {what}: {update.log()}"
        assert not processes_running(update.program)[1:], f"a restart while {what}"

    try:
        update.offer(base)
        update.start(dict(os.environ, DISPLAY=display, APPDATA=work, XDG_RUNTIME_DIR=work, **update.env(base)))
        window = wait_for("the window", lambda: windows(display, visible_only=True))[0]
        xdotool("windowminimize", window)
        wait_for("the window to be minimised", lambda: not windows(display, visible_only=True))
        # The thread looks at the window as soon as the update is staged.
        wait_for("the staged update", lambda: os.path.exists(update.staged), seconds=40)
        time.sleep(3.0)
        still_running("minimised")

        xdotool("windowactivate", window)
        wait_for("the window to come back", lambda: windows(display, visible_only=True))
        xdotool("set_desktop", "1")
        wait_for("the window to be left behind", lambda: not windows(display, visible_only=True))
        # One wake of the thread and a little more.
        time.sleep(UPDATER_WAKE_SECONDS + 2)
        still_running("on another workspace")

        # Back, then withdrawn as hiding to the tray does: now the thread installs.
        xdotool("set_desktop", "0")
        wait_for("the window on its workspace", lambda: windows(display, visible_only=True))
        xdotool("windowunmap", window)
        update.check_restart(base)
    finally:
        update.stop()
        for proc in (server, wm, xvfb):
            proc.terminate()
            proc.wait()


CASES = {
    "closed_to_the_tray": case_closed_to_the_tray,
    "hidden_without_a_tray": case_hidden_without_a_tray,
    "kept_while_minimised_or_away": case_kept_while_minimised_or_away,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quorb-update-e2e-")
    os.chmod(work, 0o700)
    try:
        CASES[args.case](args.binary, args.server, work)
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
