#!/usr/bin/python3
"""Input as scripted tools, remote desktops and slow links deliver it, in the real window on a
private X server against the stand-in, through XTEST:

  1. Twenty clicks on rail entries, each a pointer move, press and release sent together with
     no pause, alternating between two groups: every one selects its group.
  2. A group picked and "abc" typed and sent in the same burst: the service gets "abc".
  3. A click into the window while another program's window has the keyboard focus acts.
  4. The theme button clicked with the pointer left on it: the window shows one palette, and
     nudging the pointer by a pixel inside the button changes no more than its hover label."""

import os
import subprocess
import sys
import time

from sign_in_e2e import read_map
from window_e2e import Program, call, run_flow, store_session, wait_for, windows


class Window:
    def __init__(self, binary, work, base, display, token):
        folder = store_session(work, token)
        with open(os.path.join(folder, "lang"), "w") as f:
            f.write("en")
        self.settings = folder
        self.display = display
        self.ui_map = os.path.join(work, "ui.map")
        self.env = dict(os.environ, DISPLAY=display, APPDATA=work, QUORB_SERVER=base, XDG_RUNTIME_DIR=work,
                        QUORB_TEST_UI_MAP=self.ui_map)
        self.program = Program(binary, self.env)
        self.window = wait_for("the window", lambda: (windows(display, visible_only=True) or [None])[0])

    def xdotool(self, *args, check=True):
        return subprocess.run(["xdotool", *args], env=self.env, check=check, timeout=20, capture_output=True,
                              text=True).stdout

    def map(self):
        return read_map(self.ui_map) or {}

    def centre(self, key):
        x, y, w, h = wait_for(f"{key} on the screen", lambda: self.map().get(key))["rect"]
        return str(int(x + w / 2)), str(int(y + h / 2))

    def burst_click(self, key, *then):
        """Move, press and release in one go; `then` are further xdotool commands in the same go."""
        x, y = self.centre(key)
        self.xdotool("mousemove", "--window", self.window, x, y, "click", "1", *then)

    def settled_map(self):
        """The UI map once it has stopped changing: the window has drawn what the input did."""
        last, since = None, time.monotonic()
        while time.monotonic() - since < 0.6:
            now = self.map()
            if now != last:
                last, since = now, time.monotonic()
            time.sleep(0.05)
        return last

    def pixels(self):
        shot = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env, check=True,
                              capture_output=True, timeout=20).stdout
        header = int.from_bytes(shot[0:4], "big")  # the header's own size, then the colour map
        colours = int.from_bytes(shot[76:80], "big")
        return shot[header + colours * 12:]


def sidebar_shows(w, group):
    shown = w.map()
    return all(f"side/ch/{c['id']}" in shown for c in group["channels"])


def messages(base, channel):
    return [m["content"] for m in call(base, "GET", "/_test/state")["messages"] if m["channel_id"] == channel]


def run(binary, work, base, display):
    me = call(base, "POST", "/_test/users", {"name": "Rina", "handle": "rina"})
    my_id = me["user"]["id"]
    first = call(base, "POST", "/_test/servers", {"owner": my_id, "name": "Chess club",
                                                   "channels": [{"kind": "text", "name": "moves"}]})["server"]
    second = call(base, "POST", "/_test/servers", {"owner": my_id, "name": "Choir",
                                                    "channels": [{"kind": "text", "name": "rehearsal"}]})["server"]
    w = Window(binary, work, base, display, me["token"])
    try:
        wait_for("the live connection", lambda: any(c["user"] == my_id
                                                    for c in call(base, "GET", "/_test/state")["live"]))
        w.centre(f"rail/srv/{first['id']}")

        # 1. Burst clicks on the rail.
        missed = []
        for i in range(20):
            target = (first, second)[i % 2]
            w.burst_click(f"rail/srv/{target['id']}")
            try:
                wait_for(f"click {i + 1} to select {target['name']}", lambda: sidebar_shows(w, target), 5)
            except AssertionError:
                missed.append(i + 1)
        assert not missed, f"burst clicks {missed} of 20 had no effect"

        # 2. A group picked and a message typed and sent at once.
        channel = first["channels"][0]["id"]
        w.burst_click(f"rail/srv/{first['id']}", "key", "--delay", "0", "a", "b", "c", "Return")
        sent = wait_for("the message typed right after the click", lambda: messages(base, channel), 10)
        assert sent == ["abc"], f"the service got {sent}"

        # 3. A click while another program's window has the focus.
        other = subprocess.Popen(["xmessage", "-geometry", "240x80+1200+800", "another program"], env=w.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            found = wait_for("the other window", lambda: w.xdotool("search", "--onlyvisible", "--class",
                                                                    "xmessage", check=False).split())
            w.xdotool("windowfocus", "--sync", found[0])
            assert w.xdotool("getwindowfocus").strip() == found[0], "the other window has the focus"
            w.burst_click(f"rail/srv/{second['id']}")
            wait_for("the click into the unfocused window to act", lambda: sidebar_shows(w, second), 5)
        finally:
            other.terminate()
            other.wait()

        # 4. The theme, with the pointer left where it clicked.
        w.burst_click("theme")
        wait_for("the light theme saved", lambda: open(os.path.join(w.settings, "theme")).read().strip() == "light"
                 if os.path.exists(os.path.join(w.settings, "theme")) else False, 5)
        w.settled_map()
        before = w.pixels()
        w.xdotool("mousemove_relative", "--", "1", "0")
        time.sleep(0.5)
        after = w.pixels()
        assert len(before) == len(after)
        # The button's hover label follows the pointer by that pixel; a window drawn in two
        # palettes, or still in the old one, changes most of its pixels.
        total = len(before) // 4
        changed = sum(1 for i in range(0, len(before), 4) if before[i:i + 4] != after[i:i + 4])
        assert changed < total // 100, f"{changed} of {total} pixels changed when the pointer was nudged"
        assert w.program.proc.poll() is None, "the program ended"
    finally:
        w.program.stop()


def main():
    return run_flow("quorb-burst-e2e-", lambda args, work, base, display: run(args.binary, work, base, display))


if __name__ == "__main__":
    sys.exit(main())
