#!/usr/bin/python3
"""A group's voice call end to end: the real quorb-chat under a private X server against the
stand-in, with the scripted call program standing in for the call window. Clicking a voice
channel adopts the standby window; the centre shows the call view and the call program's window,
a child of the main window, lies exactly over the view's body. The voice bar's leave button ends
the call program."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from window_e2e import Program, call, start_server, start_xvfb, store_session, wait_for, windows

# The call view's body in points, from the window's edges: the card, the rail, the sidebar and
# their gaps on the left, the header above, the card's inset below.
BODY_LEFT = 16 + 10 + 64 + 10 + 248 + 10 + 1
BODY_TOP = 60 + 10 + 52 + 1
BODY_RIGHT_GAP = 16 + 10 + 1
BODY_BOTTOM_GAP = 16 + 10 + 12


def log_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


def read_map(path):
    try:
        with open(path) as f:
            return {e["key"]: e for e in (json.loads(line) for line in f.read().splitlines())}
    except (OSError, ValueError):
        return {}


def alive(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            return not any(line.startswith("State:") and "Z" in line.split()[1] for line in f)
    except FileNotFoundError:
        return False


def geometry(env, window):
    info = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True).stdout
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    if fields.get("Map State", "").strip() != "IsViewable":
        return None
    return tuple(int(fields[k].strip()) for k in ("Relative upper-left X", "Relative upper-left Y", "Width",
                                                   "Height"))


def call_window_of(env, pid):
    found = subprocess.run(["xdotool", "search", "--classname", "^webview$"], env=env, capture_output=True,
                           text=True).stdout.split()
    for w in found:
        owner = subprocess.run(["xdotool", "getwindowpid", w], env=env, capture_output=True, text=True).stdout
        if owner.strip() == str(pid):
            return w
    return None


def click_until(env, main, ui_map, key, done, what):
    """Clicks the widget of the UI map until `done` holds: a click right after the pointer arrives
    may land before the window has seen it hover."""
    def attempt():
        entry = read_map(ui_map).get(key)
        if entry:
            x, y, w, h = entry["rect"]
            subprocess.run(["xdotool", "mousemove", "--window", main, str(int(x + w / 2)), str(int(y + h / 2))],
                           env=env, check=False)
            time.sleep(0.2)
            subprocess.run(["xdotool", "click", "1"], env=env, check=False)
            time.sleep(0.3)
        return done()

    return wait_for(what, attempt, seconds=20)


def run(binary, stub, work, server_script):
    xvfb, display = start_xvfb()
    server, base = start_server(server_script)
    program = None
    try:
        me = call(base, "POST", "/_test/users", {"name": "Maya", "handle": "maya"})
        group = call(base, "POST", "/_test/servers", {
            "owner": me["user"]["id"], "name": "Chess club",
            "channels": [{"kind": "text", "name": "general"}, {"kind": "voice", "name": "Lounge"}]})["server"]
        voice = next(c for c in group["channels"] if c["kind"] == "voice")
        store_session(work, me["token"])
        debug_log = os.path.join(work, "debug.log")
        ui_map = os.path.join(work, "ui.map")
        stub_log = os.path.join(work, "stub.log")
        env = dict(os.environ, DISPLAY=display, APPDATA=work, XDG_DATA_HOME=os.path.join(work, "data"),
                   QUORB_SERVER=base, XDG_RUNTIME_DIR=work, QUORB_DEBUG_LOG=debug_log, QUORB_TEST_UI_MAP=ui_map,
                   QUORB_CALL_EXE=stub, QUORB_STUB_LOG=stub_log)
        env.pop("LOCALAPPDATA", None)
        program = Program(binary, env)

        ready = wait_for("the standby window to be ready", lambda: next(
            (l for l in log_lines(debug_log) if l.startswith("call: standby ") and l.endswith(" ready")), None),
            seconds=30)
        pid = int(ready.split()[2])
        main = wait_for("the main window", lambda: windows(display))[0]

        click_until(env, main, ui_map, f"rail/srv/{group['id']}", lambda: f"side/ch/{voice['id']}" in read_map(ui_map),
                    "the group's channels")
        joined = f"call: {voice['id']} joined in standby {pid}"
        click_until(env, main, ui_map, f"side/ch/{voice['id']}", lambda: joined in log_lines(debug_log), "the join")
        assert any(l.startswith(f"QUORBCtl.join({voice['id']},") for l in log_lines(stub_log)), log_lines(stub_log)

        # The call view and the voice bar are up.
        shown = wait_for("the call view", lambda: (lambda m: m if "call-leave" in m and "voice-bar" in m else None)(
            read_map(ui_map)))
        # Pixels per point, from the gear button's 34 points.
        ppp = shown["me-gear"]["rect"][2] / 34
        width, height = geometry(env, main)[2:]
        left, top = round(BODY_LEFT * ppp), round(BODY_TOP * ppp)
        expected = (left, top, round(width - BODY_RIGHT_GAP * ppp) - left, round(height - BODY_BOTTOM_GAP * ppp) - top)

        window = wait_for("the call window", lambda: call_window_of(env, pid))
        try:
            wait_for("the call window over the call view's body", lambda: geometry(env, window) == expected)
        except AssertionError:
            raise AssertionError(f"the call window is at {geometry(env, window)}, the body at {expected}")

        # Leave from the voice bar: the call program is ended, the call view goes.
        click_until(env, main, ui_map, "voice-bar-leave", lambda: not alive(pid), "the call program to end")
        wait_for("the call view to go", lambda: "call-leave" not in read_map(ui_map) and
                 "voice-bar" not in read_map(ui_map))

        refused = call(base, "GET", "/_test/requests?refused=1")["requests"]
        assert not refused, [(r["method"], r["path"], r["status"], r.get("error")) for r in refused]
        program.proc.terminate()
        assert program.proc.wait(timeout=15) == 0
    finally:
        if program:
            program.stop()
        server.terminate()
        server.wait()
        xvfb.terminate()
        xvfb.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--server", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quorb-group-call-e2e-")
    os.chmod(work, 0o700)
    try:
        run(args.binary, args.stub, work, args.server)
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        debug_log = os.path.join(work, "debug.log")
        if os.path.exists(debug_log):
            print("".join(l for l in open(debug_log) if l.startswith("call")), file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
