#!/usr/bin/python3
"""Groups through two real windows, each on a private X server, against the stand-in service.
The windows are started once and driven through XTEST at the places their UI maps give:

  1. A group the service makes for the first user shows in the first window's rail; clicking
     it shows its channels in the sidebar.
  2. The first user creates a group from the add-group dialog; the window selects it.
  3. Its invite dialog, opened from the group menu, shows the group invite number.
  4. The second user types that number into the top bar's box and joins.
  5. The first window, with the member panel switched on, lists the new member."""

import argparse
import os
import shutil
import sys
import tempfile

from sign_in_e2e import Person, read_map
import standin
from window_e2e import Program, call, start_xvfb, store_session, wait_for, windows


class Window:
    """One signed-in program with its own settings, runtime folder, X server and UI map."""

    def __init__(self, binary, work, base, name, token):
        self.home = os.path.join(work, name)
        folder = store_session(self.home, token)
        with open(os.path.join(folder, "lang"), "w") as f:
            f.write("en")
        self.xvfb, self.display = start_xvfb()
        ui_map = os.path.join(self.home, "ui.map")
        env = dict(os.environ, DISPLAY=self.display, APPDATA=self.home, QUORB_SERVER=base,
                   XDG_RUNTIME_DIR=self.home, QUORB_TEST_UI_MAP=ui_map)
        self.program = Program(binary, env)
        window = wait_for("the window", lambda: (windows(self.display, visible_only=True) or [None])[0])
        self.person = Person(self.display, window, ui_map)

    def shows(self, key):
        return key in (read_map(self.person.ui_map) or {})

    def stop(self):
        self.program.stop()
        self.xvfb.terminate()
        self.xvfb.wait()


def live(base, user_id):
    return any(c["user"] == user_id for c in call(base, "GET", "/_test/state")["live"])


def group_named(base, name):
    return next((g for g in call(base, "GET", "/_test/state")["servers"] if g["name"] == name), None)


def text_channels(group):
    return [c for c in group["channels"] if c["kind"] == "text"]


def run(binary, work, base):
    maya = call(base, "POST", "/_test/users", {"name": "Maya", "handle": "maya"})
    noam = call(base, "POST", "/_test/users", {"name": "Noam", "handle": "noam"})
    maya_id, noam_id = maya["user"]["id"], noam["user"]["id"]
    first = second = None
    try:
        first = Window(binary, work, base, "maya", maya["token"])
        second = Window(binary, work, base, "noam", noam["token"])
        wait_for("both live connections", lambda: live(base, maya_id) and live(base, noam_id))
        a = first.person

        # 1. A group made by the service shows in the rail, and its channels in the sidebar.
        made = call(base, "POST", "/_test/servers", {
            "owner": maya_id, "name": "Made elsewhere",
            "channels": [{"kind": "text", "name": "lobby"}, {"kind": "voice", "name": "Talk"}]})["server"]
        a.click(f"rail/srv/{made['id']}")
        for channel in made["channels"]:
            a.entry(f"side/ch/{channel['id']}")

        # 2. A group created from the add-group dialog.
        a.click("rail/add")
        a.click("add-name")
        a.type("Book club")
        a.click("add-go")
        group = wait_for("the new group", lambda: group_named(base, "Book club"))
        assert group["owner_id"] == maya_id, group
        wait_for("the dialog to close", lambda: not first.shows("add-go"))
        a.entry(f"rail/srv/{group['id']}")
        for channel in text_channels(group):
            a.entry(f"side/ch/{channel['id']}")

        # 3. Its invite dialog shows the number.
        a.click("srv-title")
        a.click("menu/s-invite")
        a.entry("copy-pin")
        number = group["pin"]
        assert len(number) == 6 and number.isdigit(), group

        # 4. The second user joins by that number.
        b = second.person
        b.click("pin-field")
        b.type(number)
        b.click("pin-go")
        wait_for("the second user in the group",
                 lambda: noam_id in (group_named(base, "Book club") or {}).get("members", []))
        b.entry(f"rail/srv/{group['id']}")

        # 5. The first window lists the new member once the member panel is on.
        a.click("dlg-close")
        wait_for("the dialog to close", lambda: not first.shows("copy-pin"))
        a.click("members-toggle")
        a.entry(f"mem/{noam_id}")
        assert first.program.proc.poll() is None and second.program.proc.poll() is None, "a program ended"
    finally:
        for w in (first, second):
            if w:
                w.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--server", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quorb-group-flow-e2e-")
    os.chmod(work, 0o700)
    # Two windows take longer than one: the stand-in lives long enough for both.
    server, base = standin.start_server(args.server, 240, test_control=True)
    try:
        run(args.binary, work, base)
        # The update thread asks for the manifest, which the stand-in has not got; nothing else
        # may be refused.
        refused = [r for r in call(base, "GET", "/_test/requests?refused=1")["requests"]
                   if not (r["method"] == "GET" and r["path"] == "/quorb-chat.json" and r["status"] == 404)]
        assert not refused, [(r["method"], r["path"], r["status"], r.get("error")) for r in refused]
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
