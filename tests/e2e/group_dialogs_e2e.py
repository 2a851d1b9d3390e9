#!/usr/bin/python3
"""The group dialogs in the real window, as a person would use them: a guest signs in and makes a
group from the rail's add button with nothing typed (the group is named after the guest); the
group's invite dialog shows its six-digit number and a second account joins by it. Then the guest joins another
person's group by its number typed with a space, and the stand-in's state shows each step."""

import argparse
import shutil
import sys
import os
import tempfile

from sign_in_e2e import live_user, read_map, start
from window_e2e import call, start_server, start_xvfb, wait_for


def group_named(base, name):
    return next((g for g in call(base, "GET", "/_test/state")["servers"] if g["name"] == name), None)


def run(binary, work, base, display):
    owner = call(base, "POST", "/_test/users", {"name": "Noa", "handle": "noa"})["user"]
    theirs = call(base, "POST", "/_test/servers", {"owner": owner["id"], "name": "Chess club"})["server"]
    program, person = start(binary, work, base, display)
    try:
        person.click("guest-name")
        person.type("Robin")
        person.key("Return")
        me = wait_for("the guest's live connection", lambda: live_user(base, lambda u: u["name"] == "Robin"))

        # Create: the name field has the focus; Enter with it empty sends the user's own group name.
        person.click("rail/add")
        person.entry("add-name")
        person.key("Return")
        mine = wait_for("the new group", lambda: group_named(base, "Robin's group"))
        assert mine["owner_id"] == me["id"], mine
        wait_for("the dialog closed", lambda: person.gone("add-go"))
        wait_for("the new group on the rail", lambda: (read_map(person.ui_map) or {}).get(f"rail/srv/{mine['id']}"))

        # Its invite dialog shows the number; a second account joins by it.
        person.click("srv-title")
        person.click("menu/s-invite")
        person.entry("copy-pin")
        dana = call(base, "POST", "/_test/users", {"name": "Dana", "handle": "dana"})
        call(base, "POST", f"/api/invite/{mine['pin']}", token=dana["token"])
        person.click("dlg-close")
        wait_for("the invite dialog closed", lambda: person.gone("copy-pin"))
        wait_for("the second account a member",
                 lambda: dana["user"]["id"] in (group_named(base, "Robin's group") or {}).get("members", []))

        # Join by the number as it is shown, with its space.
        person.click("rail/add")
        person.click("add-tabs/1")
        person.click("add-code")
        pin = theirs["pin"]
        person.type(f"{pin[:3]} {pin[3:]}")
        person.click("add-go")
        wait_for("membership of the other group",
                 lambda: me["id"] in (group_named(base, "Chess club") or {}).get("members", []))
        wait_for("the dialog closed", lambda: person.gone("add-go"))
        wait_for("the joined group on the rail",
                 lambda: (read_map(person.ui_map) or {}).get(f"rail/srv/{theirs['id']}"))
        return program
    except BaseException:
        print([(r["method"], r["path"], r.get("status")) for r in call(base, "GET", "/_test/requests")["requests"]
               if r["path"].startswith("/api/servers") or r["path"].startswith("/api/invite")], file=sys.stderr)
        print(sorted((read_map(person.ui_map) or {}).keys()), file=sys.stderr)
        program.stop()
        raise


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--server", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quorb-group-dialogs-e2e-")
    os.chmod(work, 0o700)
    xvfb, display = start_xvfb()
    server, base = start_server(args.server)
    program = None
    try:
        program = run(args.binary, work, base, display)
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
