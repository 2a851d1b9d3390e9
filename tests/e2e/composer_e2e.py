#!/usr/bin/python3
"""The composer in the real window against the stand-in, driven through XTEST at the places the UI
map gives: "hello **world**" typed into the composer and Enter posts it, the message comes back
over the live session and shows as a row; ArrowUp in the empty composer opens it in the inline
edit box; a file chosen through the file picker (QUORB_PICK) is uploaded, sent with Enter and
shown as a file card."""

import os
import sys
import time

from sign_in_e2e import Person, read_map
from window_e2e import Program, call, run_flow, signed_in_to_a_group, wait_for, windows


def messages(base, channel):
    return [m for m in call(base, "GET", "/_test/state")["messages"] if m["channel_id"] == channel]


def run(binary, work, base, display):
    me, group_id, channel = signed_in_to_a_group(base, work)
    my_id = me["user"]["id"]
    attachment = os.path.join(work, "report.txt")
    with open(attachment, "w") as f:
        f.write("quarterly numbers\n" * 100)

    ui_map = os.path.join(work, "ui.map")
    env = dict(os.environ, DISPLAY=display, APPDATA=work, QUORB_SERVER=base, XDG_RUNTIME_DIR=work,
               QUORB_TEST_UI_MAP=ui_map, QUORB_PICK=attachment)
    program = Program(binary, env)
    try:
        window = wait_for("the window", lambda: (windows(display, visible_only=True) or [None])[0])
        person = Person(display, window, ui_map)
        person.click(f"rail/srv/{group_id}")
        person.click("composer")
        person.type("hello **world**")
        person.key("Return")
        sent = wait_for("the message at the stand-in", lambda: [
            m for m in messages(base, channel) if m["content"] == "hello **world**"])
        assert sent[0]["author_id"] == my_id, sent
        message_id = sent[0]["id"]
        # The row of the message that came back over the live session.
        person.entry(f"msg-av/{message_id}")
        composer = read_map(ui_map)["composer"]

        person.key("Up")
        edit = person.entry("msg-edit")
        assert edit["rect"][1] < composer["rect"][1], (edit, composer)
        time.sleep(0.5)  # a person reads the edit box before leaving it
        person.key("Escape")
        wait_for("the edit to close", lambda: person.gone("msg-edit"))

        person.click("attach")
        person.entry("pend-x/0")  # the upload's tile
        person.click("composer")

        def send_when_done():
            with_file = [m for m in messages(base, channel) if m["attachments"]]
            if with_file:
                return with_file
            person.key("Return")  # while the upload runs, Enter only flashes
            time.sleep(0.5)
            return None

        with_file = wait_for("the message with the file", send_when_done)
        assert with_file[0]["content"] == "" and with_file[0]["attachments"][0]["name"] == "report.txt", with_file
        person.entry(f"att/{with_file[0]['id']}/0")
        wait_for("the upload tile to go", lambda: person.gone("pend-x/0"))

        refused = call(base, "GET", "/_test/requests?refused=1")["requests"]
        assert not refused, f"the stand-in refused: {refused}"
        assert program.proc.poll() is None, "the program ended"
    finally:
        program.stop()


def main():
    return run_flow("quorb-composer-e2e-", lambda args, work, base, display: run(args.binary, work, base, display))


if __name__ == "__main__":
    sys.exit(main())
