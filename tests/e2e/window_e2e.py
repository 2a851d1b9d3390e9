#!/usr/bin/python3
"""Starts the real quorb-chat with its window on a private X server and checks start-up and
the live path: a stored session connects, a message from a second session becomes a toast."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import standin

WINDOW_TITLE = "QUORB Chat"


def start_xvfb():
    read_end, write_end = os.pipe()
    # -noreset: the server must not wipe its windows whenever its last client goes.
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0",
                             "1600x1000x24"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        proc.kill()
        sys.exit("Xvfb did not start")
    return proc, ":" + number


def start_server(script):
    return standin.start_server(script, 90, test_control=True)


call = standin.call


def wait_for(what, check, seconds=20.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


def store_session(home, token):
    """Leaves a signed-in session in the settings folder under home, as a past sign-in would;
    returns that folder."""
    folder = os.path.join(home, "QUORB Chat")
    os.makedirs(folder, mode=0o700)
    with open(os.path.join(folder, "session-test"), "w") as f:
        f.write(token)
    return folder


def signed_in_to_a_group(base, work):
    """Maya, with her session stored under work, in a group of hers with one text channel;
    returns her record, the group's id and the channel's."""
    me = call(base, "POST", "/_test/users", {"name": "Maya", "handle": "maya"})
    group = call(base, "POST", "/_test/servers", {"owner": me["user"]["id"], "name": "Book club",
                                                   "channels": [{"kind": "text", "name": "general"}]})
    store_session(work, me["token"])
    return me, group["server"]["id"], group["server"]["channels"][0]["id"]


def windows(display, visible_only=False):
    args = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else []) + ["--name", f"^{WINDOW_TITLE}$"]
    run = subprocess.run(args, env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
    return run.stdout.split()


def run_flow(prefix, run, extra_args=()):
    """The main of a one-window flow: parses --binary, --server and `extra_args`, then calls
    run(args, work, base, display) with a private work folder, X server and stand-in, which it
    removes afterwards. Returns the exit code: 1 when the flow's check failed."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--server", required=True)
    for name in extra_args:
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix=prefix)
    os.chmod(work, 0o700)
    xvfb, display = start_xvfb()
    server, base = start_server(args.server)
    try:
        run(args, work, base, display)
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        server.terminate()
        server.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


class Program:
    """The program under test. Its output is read all the time: a pipe nobody reads fills up and
    then blocks whoever writes to it next, the program or the call window that shares its
    standard error."""

    KEPT = 64 * 1024

    def __init__(self, binary, env, args=()):
        self.proc = subprocess.Popen([binary, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.output = {"stdout": bytearray(), "stderr": bytearray()}
        self.readers = [threading.Thread(target=self._drain, args=(stream, self.output[name]), daemon=True)
                        for name, stream in (("stdout", self.proc.stdout), ("stderr", self.proc.stderr))]
        for reader in self.readers:
            reader.start()

    def _drain(self, stream, kept):
        while chunk := stream.read1(4096):
            kept += chunk
            del kept[:-self.KEPT]

    def tail(self, name="stderr", lines=40):
        """The last lines the program wrote there, for a failure's message."""
        return "\n".join(self.output[name].decode(errors="replace").splitlines()[-lines:])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def case_probe_after_switches(binary, work, _server_script):
    # No display and a closed port: the self-test still runs and ends with 0.
    env = dict(os.environ, APPDATA=work, QUORB_SERVER="http://127.0.0.1:9", XDG_RUNTIME_DIR=work)
    env.pop("DISPLAY", None)
    run = subprocess.run([binary, "--tray", "--after", "1", "--probe"], env=env, capture_output=True, text=True,
                         timeout=60)
    assert run.returncode == 0, run
    assert run.stdout.startswith("login failed: "), run.stdout


def case_no_display(binary, work, _server_script):
    env = dict(os.environ, APPDATA=work, QUORB_SERVER="http://127.0.0.1:9", XDG_RUNTIME_DIR=work)
    env.pop("DISPLAY", None)
    run = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=60)
    assert run.returncode == 1, run
    assert run.stderr.startswith("Error: ") and run.stderr.endswith("\n"), run.stderr


def case_second_instance(binary, work, _server_script):
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, APPDATA=work, QUORB_SERVER="http://127.0.0.1:9",
               XDG_RUNTIME_DIR=work)
    first = Program(binary, env)
    try:
        found = wait_for("the first window", lambda: windows(display))
        subprocess.run(["xdotool", "windowunmap", found[0]], env=env, check=True)
        wait_for("the window to be hidden", lambda: not windows(display, visible_only=True))
        started = time.monotonic()
        second = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=30)
        assert second.returncode == 0, second
        assert time.monotonic() - started < 10, "the second start waited"
        wait_for("the first window to come forward", lambda: windows(display, visible_only=True))
        assert first.proc.poll() is None, "the first instance ended"
        assert len(windows(display)) == 1, windows(display)
    finally:
        first.stop()
        xvfb.terminate()
        xvfb.wait()


def case_live_toast(binary, work, server_script):
    xvfb, display = start_xvfb()
    server, base = start_server(server_script)
    program = None
    try:
        me = call(base, "POST", "/_test/users", {"name": "Maya", "handle": "maya"})
        other = call(base, "POST", "/_test/users", {"name": "Noam", "handle": "noam"})
        dm = call(base, "POST", "/_test/dms", {"users": [me["user"]["id"], other["user"]["id"]]})["dm"]
        store_session(work, me["token"])
        debug_log = os.path.join(work, "debug.log")
        toast_log = os.path.join(work, "toast.log")
        env = dict(os.environ, DISPLAY=display, APPDATA=work, QUORB_SERVER=base, XDG_RUNTIME_DIR=work,
                   QUORB_DEBUG_LOG=debug_log, QUORB_TOAST_LOG=toast_log)
        program = Program(binary, env)
        wait_for("the live connection", lambda: any(
            c["user"] == me["user"]["id"] for c in call(base, "GET", "/_test/state")["live"]))
        # Idle, the program draws nothing; pointer moves make frames, and frames a second apart
        # the statistics line.
        # The window opens centred, so the pointer is moved relative to it.
        def nudge():
            for x in (300, 340):
                for window in windows(display, visible_only=True)[:1]:
                    subprocess.run(["xdotool", "mousemove", "--window", window, str(x), "300"], env=env,
                                   check=False)
                time.sleep(0.6)
            return os.path.exists(debug_log) and "fps " in open(debug_log).read()

        wait_for("a statistics line", nudge)
        log = open(debug_log).read()
        assert "transport error" not in log, log

        call(base, "POST", f"/api/channels/{dm['id']}/messages", {"content": "hello Maya"}, token=other["token"])

        def toast():
            if not os.path.exists(toast_log):
                return None
            lines = open(toast_log).read().splitlines()
            return lines or None

        lines = wait_for("the toast line", toast)
        assert lines[0].startswith(f"toast channel={dm['id']} title=Noam"), lines
        assert lines[0].endswith("body=hello Maya"), lines
        assert program.proc.poll() is None, "the program ended"
        refused = call(base, "GET", "/_test/requests?refused=1")["requests"]
        assert not refused, [(r["method"], r["path"], r["status"], r.get("error")) for r in refused]
        # A signed-in window hides on close, but a termination signal still ends the program.
        program.proc.terminate()
        try:
            code = program.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise AssertionError("SIGTERM did not end the signed-in program")
        assert code == 0, f"exit code {code}"
    finally:
        if program:
            program.stop()
        server.terminate()
        server.wait()
        xvfb.terminate()
        xvfb.wait()


CASES = {
    "probe_after_switches": case_probe_after_switches,
    "no_display": case_no_display,
    "second_instance": case_second_instance,
    "live_toast": case_live_toast,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quorb-window-e2e-")
    os.chmod(work, 0o700)
    try:
        CASES[args.case](args.binary, work, args.server)
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
