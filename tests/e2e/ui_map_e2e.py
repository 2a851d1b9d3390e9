#!/usr/bin/python3
"""The real quorb-chat under a private X server, asked for its UI map: the map appears whole,
follows what the window shows (a flash line pushed over the live connection comes and goes)
and is not rewritten while nothing changes."""

import argparse
import json
import os
import shutil
import sys
import tempfile
import time

from window_e2e import Program, call, start_server, start_xvfb, store_session, wait_for


def read_map(path):
    if not os.path.exists(path):
        return None
    with open(path) as f:
        text = f.read()
    # Written whole: every line is one complete object.
    return [json.loads(line) for line in text.splitlines()]


def run(binary, work, server_script):
    xvfb, display = start_xvfb()
    server, base = start_server(server_script)
    program = None
    try:
        me = call(base, "POST", "/_test/users", {"name": "Maya", "handle": "maya"})
        store_session(work, me["token"])
        ui_map = os.path.join(work, "ui.map")
        env = dict(os.environ, DISPLAY=display, APPDATA=work, QUORB_SERVER=base, XDG_RUNTIME_DIR=work,
                   QUORB_TEST_UI_MAP=ui_map)
        program = Program(binary, env)
        wait_for("the live connection", lambda: any(
            c["user"] == me["user"]["id"] for c in call(base, "GET", "/_test/state")["live"]))
        wait_for("the first map", lambda: read_map(ui_map) is not None)

        call(base, "POST", "/_test/live/push", {"user": me["user"]["id"],
                                                 "event": {"t": "toast", "text": "Hello from the map"}})

        def toast_entry():
            entries = read_map(ui_map) or []
            return next((e for e in entries if e["key"] == "toast"), None)

        toast = wait_for("the flash line in the map", toast_entry)
        x, y, w, h = toast["rect"]
        # The window is 1120 x 760 at 96 dpi: the pill sits centred, 86 above the bottom edge.
        assert abs((x + w / 2) - 560) <= 1 and abs((y + h) - (760 - 86)) <= 1, toast
        assert toast["enabled"] is True and toast["hovered"] is False, toast

        wait_for("the flash line to go", lambda: toast_entry() is None, seconds=10)
        settled = os.stat(ui_map)
        time.sleep(1.5)
        again = os.stat(ui_map)
        assert (settled.st_ino, settled.st_mtime_ns) == (again.st_ino, again.st_mtime_ns), "rewritten unchanged"
        leftovers = [n for n in os.listdir(work) if n.startswith("ui.map.")]
        assert not leftovers, leftovers
        assert program.proc.poll() is None, "the program ended"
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
    work = tempfile.mkdtemp(prefix="quorb-ui-map-e2e-")
    os.chmod(work, 0o700)
    try:
        run(args.binary, work, args.server)
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
