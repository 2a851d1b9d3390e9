#!/usr/bin/python3
"""Files dragged over the real window by a small X drag-and-drop source (xdnd_source): while they
hover over the conversation the drop cover shows, leaving takes it away, and a drop uploads the
file through the stand-in, which then goes out with the next message."""

import os
import subprocess
import sys
import time

from sign_in_e2e import Person
from window_e2e import Program, call, run_flow, signed_in_to_a_group, wait_for, windows


class DragSource:
    def __init__(self, helper, display, files):
        self.proc = subprocess.Popen([helper, *files], env=dict(os.environ, DISPLAY=display),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def say(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        assert answer, f"the drag source ended after {line!r}"
        return answer

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def messages(base, channel):
    return [m for m in call(base, "GET", "/_test/state")["messages"] if m["channel_id"] == channel]


def run(binary, helper, work, base, display):
    _, group_id, channel = signed_in_to_a_group(base, work)
    # A name that needs escaping in a file URI.
    dragged = os.path.join(work, "minutes 100%.txt")
    with open(dragged, "w") as f:
        f.write("agreed: meet on Tuesdays\n" * 50)

    ui_map = os.path.join(work, "ui.map")
    env = dict(os.environ, DISPLAY=display, APPDATA=work, QUORB_SERVER=base, XDG_RUNTIME_DIR=work,
               QUORB_TEST_UI_MAP=ui_map)
    program = Program(binary, env)
    source = None
    try:
        window = wait_for("the window", lambda: (windows(display, visible_only=True) or [None])[0])
        person = Person(display, window, ui_map)
        person.click(f"rail/srv/{group_id}")
        x, y, w, h = person.entry("composer")["rect"]
        over = (int(x + w / 2), int(y - 150))  # over the message list

        source = DragSource(helper, display, [dragged])
        assert source.say(f"enter {window}") == "entered"
        assert source.say(f"position {over[0]} {over[1]}") == "status 1", "the window refused the files"
        cover = person.entry("drop-cover")
        cx, cy, cw, ch = cover["rect"]
        assert cx < over[0] < cx + cw and cy < over[1] < cy + ch, cover
        assert source.say("leave") == "left"
        wait_for("the cover to go", lambda: person.gone("drop-cover"))

        assert source.say(f"enter {window}") == "entered"
        assert source.say(f"position {over[0]} {over[1]}") == "status 1"
        person.entry("drop-cover")
        assert source.say("drop") == "finished 1", "the window did not take the drop"
        wait_for("the cover to go after the drop", lambda: person.gone("drop-cover"))
        person.entry("pend-x/0")  # the dropped file's upload tile

        person.click("composer")

        def send_when_done():
            with_file = [m for m in messages(base, channel) if m["attachments"]]
            if with_file:
                return with_file
            person.key("Return")  # while the upload runs, Enter only flashes
            time.sleep(0.5)
            return None

        sent = wait_for("the message with the dropped file", send_when_done)
        assert sent[0]["attachments"][0]["name"] == "minutes 100%.txt", sent
        refused = call(base, "GET", "/_test/requests?refused=1")["requests"]
        assert not refused, f"the stand-in refused: {refused}"
        assert program.proc.poll() is None, "the program ended"
    finally:
        if source:
            source.stop()
        program.stop()


def main():
    return run_flow("quorb-drop-e2e-",
                    lambda args, work, base, display: run(args.binary, args.helper, work, base, display),
                    extra_args=("--helper",))


if __name__ == "__main__":
    sys.exit(main())
