#!/usr/bin/python3
"""A voice call end to end: the real quorb-chat, carrying the real call window program, under a
private X server against the stand-in. The standby call window gets ready; answering a ringing
direct call adopts it (the join line reaches the page, which joins with the stored mute); the
stand-in ending the call makes the program drop it; at the end no call window process is left.
From its first instant the call program's command line holds no hand-off token, and it holds
none of the chat program's sockets."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from window_e2e import Program, call, start_server, start_xvfb, store_session, wait_for, windows

# The incoming-call card's Join button, in points from the window's top left (1120 x 760).
JOIN_AT = (269, 705)


def log_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


def find_line(path, start):
    return next((line for line in log_lines(path) if line.startswith(start)), None)


def alive(pid):
    """Running, and not merely a zombie nobody has reaped."""
    try:
        with open(f"/proc/{pid}/status") as f:
            return not any(line.startswith("State:") and "Z" in line.split()[1] for line in f)
    except FileNotFoundError:
        return False


def call_programs(folder):
    """Processes started from the written-out call program in that folder."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.readlink(f"/proc/{entry}/exe")
        except OSError:
            continue
        if exe.startswith(folder + "/") and alive(int(entry)):
            found.append(int(entry))
    return found


class CommandLineWatch:
    """Reads the command line of every child of the chat program as soon as it is listed, until
    stopped, and keeps those that show a hand-off address."""

    def __init__(self, pid):
        self.pid, self.looks, self.shown = pid, 0, []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.done.is_set():
            try:
                tasks = os.listdir(f"/proc/{self.pid}/task")
            except OSError:
                return
            for task in tasks:
                try:
                    with open(f"/proc/{self.pid}/task/{task}/children") as f:
                        children = f.read().split()
                    for child in children:
                        with open(f"/proc/{child}/cmdline", "rb") as f:
                            line = f.read()
                        self.looks += 1
                        if b"/api/handoff/" in line:
                            self.shown.append(line)
                except OSError:
                    continue
            time.sleep(0.001)

    def stop(self):
        self.done.set()
        self.thread.join()


def descriptor_targets(pid):
    folder = f"/proc/{pid}/fd"
    out = {}
    for fd in os.listdir(folder):
        try:
            out[int(fd)] = os.readlink(f"{folder}/{fd}")
        except OSError:
            pass
    return out


def run(binary, work, server_script):
    xvfb, display = start_xvfb()
    server, base = start_server(server_script)
    program = None
    try:
        me = call(base, "POST", "/_test/users", {"name": "Maya", "handle": "maya"})
        other = call(base, "POST", "/_test/users", {"name": "Noam", "handle": "noam"})
        dm = call(base, "POST", "/_test/dms", {"users": [me["user"]["id"], other["user"]["id"]]})["dm"]
        folder = store_session(work, me["token"])
        # A stored mute: it must reach the page with the join line.
        with open(os.path.join(folder, "voice"), "w") as f:
            f.write('{"muted":true,"deaf":false,"mic":"","speaker":"","noise":true,"vol":0.8}')
        data = os.path.join(work, "data")
        program_folder = os.path.join(data, "QUORB Chat")
        debug_log = os.path.join(work, "debug.log")
        env = dict(os.environ, DISPLAY=display, APPDATA=work, XDG_DATA_HOME=data, QUORB_SERVER=base,
                   XDG_RUNTIME_DIR=work, QUORB_DEBUG_LOG=debug_log)
        env.pop("QUORB_CALL_EXE", None)
        env.pop("LOCALAPPDATA", None)
        program = Program(binary, env)
        watch = CommandLineWatch(program.proc.pid)

        # The pre-started call window loads the call page and reports it is ready.
        def ready_line():
            return next((l for l in log_lines(debug_log) if l.startswith("call: standby ") and l.endswith(" ready")),
                        None)

        ready = wait_for("the standby window to be ready", ready_line, seconds=60)
        standby_pid = int(ready.split()[2])
        assert alive(standby_pid), ready
        written = os.listdir(program_folder)
        assert any(name.startswith("quorb-call-") and len(name) == 19 for name in written), written
        assert os.readlink(f"/proc/{standby_pid}/exe").startswith(program_folder + "/")
        watch.stop()
        assert watch.looks > 0 and not watch.shown, (watch.looks, watch.shown)
        # The chat's sockets (its connections to the service among them) stay the chat's.
        chat_sockets = {t for t in descriptor_targets(program.proc.pid).values() if t.startswith("socket:")}
        inherited = {fd: t for fd, t in descriptor_targets(standby_pid).items() if t in chat_sockets}
        assert chat_sockets and not inherited, (chat_sockets, inherited)

        # Noam calls: the card rings; its Join adopts the standby window.
        since = int(time.time() * 1000)
        call(base, "POST", "/_test/voice", {"channel": dm["id"], "members": [{"user": other["user"]["id"],
                                                                              "since": since}]})
        main = wait_for("the main window", lambda: windows(display))[0]

        def joined():
            subprocess.run(["xdotool", "mousemove", "--window", main, str(JOIN_AT[0]), str(JOIN_AT[1]), "click",
                            "1"], env=env, check=False)
            time.sleep(0.3)
            return find_line(debug_log, f"call: {dm['id']} joined in standby {standby_pid}")

        wait_for("the join", joined, seconds=20)

        def in_the_call():
            for c in call(base, "GET", "/_test/calls")["calls"]:
                if c.get("user") == me["user"]["id"] and c.get("channel") == dm["id"]:
                    return c
            return None

        entry = wait_for("the stand-in to list the participant", in_the_call, seconds=30)
        state = wait_for("the page's state", lambda: (in_the_call() or {}).get("state") or None)
        # The join line's options reached the page: the stored mute and volume.
        assert state.get("muted") is True, entry
        assert abs(state.get("volume", 0) - 0.8) < 1e-6, entry
        assert alive(standby_pid), "the adopted window ended"
        # No new window was launched for the call: the adopted one is the only call program.
        assert call_programs(program_folder) == [standby_pid], call_programs(program_folder)

        # The open direct conversation shows the call: the adopted process's window, a child of
        # the main window, covers the pane's call area inside the window.
        search = subprocess.run(["xdotool", "search", "--classname", "^webview$"], env=env, capture_output=True,
                                text=True).stdout.split()
        geometry = {}
        for w in search:
            pid = subprocess.run(["xdotool", "getwindowpid", w], env=env, capture_output=True, text=True).stdout
            if pid.strip() == str(standby_pid):
                info = subprocess.run(["xwininfo", "-id", w], env=env, capture_output=True, text=True).stdout
                geometry = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        def number(key):
            return int(geometry.get(key, "-1").strip())
        assert geometry.get("Map State", "").strip() == "IsViewable", geometry
        assert 0 <= number("Relative upper-left X") and 0 <= number("Relative upper-left Y"), geometry
        assert number("Relative upper-left X") + number("Width") <= 1120, geometry
        assert number("Relative upper-left Y") + number("Height") <= 760, geometry
        assert number("Height") >= 120 and number("Width") > 0, geometry
        # The stand-in ends the call: the page ends the program, and the chat program drops it.
        call(base, "POST", "/_test/calls/end", {"channel": dm["id"], "reason": "test"})
        wait_for("the call window to end", lambda: find_line(debug_log, f"call: window {standby_pid} ended"),
                 seconds=20)
        assert not alive(standby_pid)

        refused = call(base, "GET", "/_test/requests?refused=1")["requests"]
        assert not refused, [(r["method"], r["path"], r["status"], r.get("error")) for r in refused]

        # Ending the program ends every call window it started.
        program.proc.terminate()
        assert program.proc.wait(timeout=15) == 0
        wait_for("no call window process", lambda: not call_programs(program_folder), seconds=10)
    except AssertionError:
        if program:
            program.stop()
            print(program.tail(), file=sys.stderr)
        raise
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
    parser.add_argument("--server", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quorb-call-e2e-")
    os.chmod(work, 0o700)
    try:
        run(args.binary, work, args.server)
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        debug_log = os.path.join(work, "debug.log")
        if os.path.exists(debug_log):
            print("".join(l for l in open(debug_log) if l.startswith("call:")), file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
