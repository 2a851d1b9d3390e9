#!/usr/bin/python3
"""The self-update of the real program: a copy of quorb-chat in a temporary folder is offered a
newer build by the stand-in, downloads and verifies it, and once its window is hidden installs it
over itself and restarts into it with "--tray --after PID"; the restarted program removes the
replaced file."""

import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import standin
from window_e2e import start_xvfb, wait_for, windows

NEWER_BUILD = "2099.01.01-0000"
DOWNLOAD_PATH = "/dl/quorb-chat"


def call(base, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(base + path, data=data, method=method)
    if data is not None:
        request.add_header("Content-Type", "application/json")
    with urllib.request.urlopen(request, timeout=30) as answer:
        return json.load(answer)


def processes_running(program):
    """Process ids and arguments of every process started from this file."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = [a.decode() for a in f.read().split(b"\0") if a]
        except OSError:
            continue
        if args and args[0] == program:
            found.append((int(pid), args[1:]))
    return found


def run(binary, server_script, work):
    app_dir = os.path.join(work, "app")
    os.makedirs(app_dir)
    program = os.path.join(app_dir, "quorb-chat")
    shutil.copy2(binary, program)
    # The newer build is the program itself without its debug sections and symbols (a debug
    # build, the sanitizer one above all, is larger than any update may be); only the manifest's
    # build id makes it newer.
    newer = os.path.join(work, "newer")
    subprocess.run(["objcopy", "--strip-all", binary, newer], check=True)
    with open(newer, "rb") as f:
        content = f.read()

    xvfb, display = start_xvfb()
    server, base = standin.start_server(server_script, 110, test_control=True)
    debug_log = os.path.join(work, "debug.log")
    env = dict(os.environ, DISPLAY=display, APPDATA=work, LOCALAPPDATA=os.path.join(work, "local"),
               QUORB_SERVER=base, XDG_RUNTIME_DIR=work, QUORB_DEBUG_LOG=debug_log)
    old = None
    restarted = []
    try:
        call(base, "POST", "/_test/update", {
            "manifest": {"build": NEWER_BUILD, "url": DOWNLOAD_PATH, "sha256": hashlib.sha256(content).hexdigest(),
                         "size": len(content)},
            "files": {DOWNLOAD_PATH: newer}})
        with open(os.path.join(work, "old.out"), "w") as out:
            old = subprocess.Popen([program], env=env, stdout=out, stderr=subprocess.STDOUT)
        # Closed to the tray: the window is hidden while the program goes on (the test hides it
        # from outside, as no tray is shown on this display).
        found = wait_for("the window", lambda: windows(display))
        subprocess.run(["xdotool", "windowunmap", found[0]], env=env, check=True)

        code = old.wait(timeout=60)
        assert code == 0, f"the old program ended with {code}: {open(debug_log).read() if os.path.exists(debug_log) else ''}"
        # The new program must not be offered the same build again.
        call(base, "POST", "/_test/update", {"manifest": None})

        restarted = wait_for("the restarted program", lambda: processes_running(program))
        assert restarted[0][1] == ["--tray", "--after", str(old.pid)], restarted
        with open(program, "rb") as f:
            assert f.read() == content, "the program file is not the new build"
        staged = os.path.join(app_dir, f"quorb-chat-{NEWER_BUILD}.new")
        assert not os.path.exists(staged), "the staged file was left"
        assert not os.path.exists(os.path.join(app_dir, f"quorb-chat-{NEWER_BUILD}.part"))
        # The new program's clean-up removes the replaced file.
        wait_for("the replaced file to go", lambda: not os.path.exists(program + ".old"))
        downloads = call(base, "GET", f"/_test/requests?path={DOWNLOAD_PATH}")["requests"]
        assert len(downloads) == 1, downloads
        log = open(debug_log).read() if os.path.exists(debug_log) else ""
        # The restarted program may report that nothing is offered any more; nothing else failed.
        failures = [line for line in log.splitlines()
                    if line.startswith("update") and not line.startswith("update: check failed: ")]
        assert not failures, failures
        assert restarted[0][0] and os.path.exists(f"/proc/{restarted[0][0]}"), "the restarted program ended"
    finally:
        for pid, _ in restarted or processes_running(program):
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass
        if old and old.poll() is None:
            old.kill()
            old.wait()
        deadline = time.monotonic() + 10
        while processes_running(program) and time.monotonic() < deadline:
            time.sleep(0.1)
        server.terminate()
        server.wait()
        xvfb.terminate()
        xvfb.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--server", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quorb-update-e2e-")
    os.chmod(work, 0o700)
    try:
        run(args.binary, args.server, work)
    except AssertionError as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
