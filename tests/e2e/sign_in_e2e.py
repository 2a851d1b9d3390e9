#!/usr/bin/python3
"""A new user signs in through the real window, as a person would: the program starts on the
welcome screen with no stored session, the pointer and keyboard are driven through XTEST at
the places the UI map gives, and the stand-in's state shows the result.

  guest:         a name typed into the guest card and Enter pressed signs in as a guest and
                 reaches the main window with its live connection.
  signup_verify: an account created with a school address must confirm it: the e-mail check
                 screen appears, the code the stand-in mailed is typed (the code field has the
                 focus without a click) and Verify signs the account in."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from window_e2e import Program, call, start_server, start_xvfb, wait_for, windows


def read_map(path):
    try:
        with open(path) as f:
            return {e["key"]: e for e in (json.loads(line) for line in f.read().splitlines())}
    except (FileNotFoundError, json.JSONDecodeError):
        return None


class Person:
    """The pointer and the keyboard on one window, by the keys of its UI map."""

    def __init__(self, display, window, ui_map):
        self.env = dict(os.environ, DISPLAY=display)
        self.window = window
        self.ui_map = ui_map

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=20)

    def entry(self, key):
        return wait_for(f"{key} on the screen", lambda: (read_map(self.ui_map) or {}).get(key))

    def gone(self, key):
        shown = read_map(self.ui_map)
        return shown is not None and key not in shown

    def click(self, key):
        x, y, w, h = self.entry(key)["rect"]
        self.xdotool("mousemove", "--window", self.window, str(int(x + w / 2)), str(int(y + h / 2)))
        time.sleep(0.2)  # a person rests on a widget before pressing it
        self.xdotool("click", "1")
        time.sleep(0.2)

    def scroll_into_view(self, key, height=760):
        def shown():
            x, y, w, h = self.entry(key)["rect"]
            if y + h <= height:
                return True
            self.xdotool("click", "--repeat", "3", "--delay", "50", "5")  # the wheel, downwards
            time.sleep(0.3)
            return False
        wait_for(f"{key} scrolled into view", shown)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)
        time.sleep(0.2)

    def key(self, name):
        self.xdotool("key", name)


def start(binary, work, base, display):
    ui_map = os.path.join(work, "ui.map")
    env = dict(os.environ, DISPLAY=display, APPDATA=work, QUORB_SERVER=base, XDG_RUNTIME_DIR=work,
               QUORB_TEST_UI_MAP=ui_map)
    program = Program(binary, env)
    window = wait_for("the window", lambda: (windows(display, visible_only=True) or [None])[0])
    person = Person(display, window, ui_map)
    # No stored session: the check answers without a user and the welcome screen shows.
    person.entry("guest-go")
    return program, person


def live_user(base, predicate):
    state = call(base, "GET", "/_test/state")
    online = {c["user"] for c in state["live"]}
    return next((u for u in state["users"] if predicate(u) and u["id"] in online), None)


def case_guest(binary, work, base, display):
    program, person = start(binary, work, base, display)
    try:
        person.click("guest-name")
        person.type("Robin Guest")
        person.key("Return")
        user = wait_for("the guest's live connection",
                        lambda: live_user(base, lambda u: u["name"] == "Robin Guest" and u["guest"]))
        wait_for("the main window", lambda: person.gone("guest-go"))
        stored = [n for n in os.listdir(os.path.join(work, "QUORB Chat")) if n.startswith("session")]
        assert stored, "the session is stored"
        assert user["guest"] is True, user
        return program
    except BaseException:
        program.stop()
        raise


def case_signup_verify(binary, work, base, display):
    program, person = start(binary, work, base, display)
    try:
        person.click("acct-tabs/1")
        person.click("acct-email")
        person.type("kim@school.test")
        person.click("acct-name")
        person.type("Kim")
        person.click("acct-pass")
        person.type("a long password")
        # The sign-up card is taller than the window: scroll the page until its button shows.
        person.scroll_into_view("acct-go")
        person.click("acct-go")

        try:
            person.entry("verify-code")
        except AssertionError:
            print(json.dumps(call(base, "GET", "/_test/requests")["requests"], indent=1)[:3000], file=sys.stderr)
            raise
        assert "verify-change" in read_map(person.ui_map), "the screen offers Change email"
        mail = wait_for("the mailed code", lambda: call(base, "GET", "/_test/mail?to=kim@school.test"))
        # Letters are dropped by the field; only the six digits remain.
        person.type("x" + mail["code"])
        wait_for("Verify enabled", lambda: (read_map(person.ui_map) or {}).get("verify-go", {}).get("enabled"))
        person.click("verify-go")

        user = wait_for("the verified account's live connection",
                        lambda: live_user(base, lambda u: u.get("mail") == "kim@school.test"))
        assert user["verified"] is True and user["name"] == "Kim", user
        wait_for("the main window", lambda: person.gone("verify-code"))
        return program
    except BaseException:
        program.stop()
        raise


CASES = {"guest": case_guest, "signup_verify": case_signup_verify}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quorb-sign-in-e2e-")
    os.chmod(work, 0o700)
    xvfb, display = start_xvfb()
    server, base = start_server(args.server)
    program = None
    try:
        program = CASES[args.case](args.binary, work, base, display)
        refused = call(base, "GET", "/_test/requests?refused=1")["requests"]
        assert not refused, f"the stand-in refused: {refused}"
        assert program.proc.poll() is None, "the program ended"
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        if program:
            program.stop()
        server.terminate()
        server.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
