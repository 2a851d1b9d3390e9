"""quorb-call against the stand-in service, the way the chat program starts it: a hand-off address
into the stand-in's call page with the voice preferences, a private X server and a private sound
server with null devices. The page joins, opens the devices named by the listing, follows control
lines, and its end ends the program. The hand-off address comes over standard input, so the token
never shows in the command line; a frame of another site inside the page, logging what the bridge
logs, neither ends the call nor speaks for the page."""
import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
from urllib.parse import quote, quote_plus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from standin import call, start_server  # noqa: E402

MODULES = [
    "module-null-source source_name=first description=First",
    "module-null-source source_name=usb description=\"USB Mikrofon\tü\"",
    "module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
    "module-null-sink sink_name=head sink_properties='device.description=\"Kopfhörer\"'",
]


def fail(text):
    sys.exit("FAIL: " + text)


def wait_for(what, check, seconds=30.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def start_xvfb():
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0",
                             "1280x900x24"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        proc.kill()
        fail("Xvfb did not start")
    return proc, ":" + number


def start_pulse(folder):
    socket = os.path.join(folder, "native")
    args = ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
            "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket]
    for module in MODULES:
        args += ["-L", module]
    env = {"PATH": "/usr/bin:/bin", "HOME": folder, "XDG_RUNTIME_DIR": folder, "PULSE_RUNTIME_PATH": folder,
           "PULSE_STATE_PATH": folder, "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + folder + "/no-session-bus"}
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the sound server", lambda: os.path.exists(socket), 15)
    return proc, "unix:" + socket


def read_line(proc, seconds=60.0):
    """One line of the program's standard output, or a failure when none comes in time."""
    deadline = time.monotonic() + seconds
    buffer = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([proc.stdout], [], [], 0.2)
        if not ready:
            continue
        byte = os.read(proc.stdout.fileno(), 1)
        if not byte:
            fail("the call window's output ended")
        if byte == b"\n":
            return buffer.decode()
        buffer += byte
    fail("no line from the call window")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--server", required=True)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="quorb-call-e2e-")
    started = []
    try:
        xvfb, display = start_xvfb()
        started.append(xvfb)
        os.makedirs(os.path.join(work, "pulse"))
        pulse, pulse_server = start_pulse(os.path.join(work, "pulse"))
        started.append(pulse)
        server, base = start_server(args.server, 120, test_control=True)
        started.append(server)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display, "HOME": work,
               "XDG_RUNTIME_DIR": work, "PULSE_SERVER": pulse_server,
               "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + work + "/no-session-bus"}
        # The sanitizer build's settings go through (where its reports are written, what is checked).
        env.update({k: v for k, v in os.environ.items() if k in ("ASAN_OPTIONS", "UBSAN_OPTIONS")})

        listing = subprocess.run([args.binary, "--devices"], env=env, capture_output=True, timeout=30)
        lines = listing.stdout.decode().splitlines()
        if listing.returncode != 0 or lines != ["in\tFirst", "in\tUSB Mikrofon\tü", "out\tSpeakers",
                                                 "out\tKopfhörer"]:
            fail(f"device listing: {listing.returncode} {lines!r}")
        mic, speaker = lines[1].split("\t", 1)[1], lines[3].split("\t", 1)[1]

        ann = call(base, "POST", "/_test/users", {"name": "Ann"})
        group = call(base, "POST", "/_test/servers", {"owner": ann["user"]["id"], "name": "Group"})["server"]
        voice = next(c["id"] for c in group["channels"] if c["kind"] == "voice")
        gid = group["id"]
        token = call(base, "POST", "/api/handoff", token=ann["token"])["token"]
        path = (f"/?appcall={voice}&apptheme=dark&applang=en&appembed=1&appmuted=false&appdeaf=false"
                f"&appmic={quote(mic)}&appspk={quote(speaker)}&appnoise=true&appvol=1#/s/{gid}/{voice}")
        # The frame's site differs from the page's: localhost against 127.0.0.1.
        frame = base.replace("//127.0.0.1:", "//localhost:", 1) + "/_test/forged-frame"
        path = path.replace("#", f"&apptestframe={quote(frame, safe='')}#", 1)
        address = f"{base}/api/handoff/{token}?to={quote_plus(path)}"

        argv = [args.binary, "-", "Voice · Group", os.path.join(work, "call-web"), base, "0", "161616"]
        window = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
        started.append(window)
        # From the first instant the process exists until well after start-up.
        looks = 0
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            try:
                with open(f"/proc/{window.pid}/cmdline", "rb") as f:
                    shown = f.read()
            except OSError:
                break
            looks += 1
            if token.encode() in shown or b"/api/handoff/" in shown:
                fail("the hand-off token shows in the command line: " + repr(shown))
            if looks == 1:
                window.stdin.write(address.encode() + b"\n")
                window.stdin.flush()
        if looks == 0 or shown.split(b"\0")[1] != b"-":
            fail(f"command line not read, or not the chat program's form: {looks} {shown!r}")

        first = read_line(window)
        if first != 'state ["{\\"standby\\":false,\\"muted\\":false,\\"deaf\\":false}"]':
            fail("first state line: " + first)
        wait_for("the forged frame", lambda: call(base, "GET", "/_test/forged-frame/said")["said"] > 0)
        time.sleep(0.5)
        if window.poll() is not None:
            fail(f"a frame of another site ended the call (exit {window.returncode})")

        def in_call(key, value):
            def check():
                calls = call(base, "GET", "/_test/calls")["calls"]
                return any(c["channel"] == voice and c["state"].get(key) == value for c in calls)
            return check
        wait_for("the named microphone", in_call("input", mic))
        wait_for("the named speaker", in_call("output", speaker))

        window.stdin.write(b"QUORBCtl.mute(true)\nQUORBCtl.mic(\"\")\n")
        window.stdin.flush()
        # The page reports again whenever something changed; the mute shows in one of them.
        muted = 'state ["{\\"standby\\":false,\\"muted\\":true,\\"deaf\\":false}"]'
        for _ in range(20):
            line = read_line(window, 30)
            if not line.startswith("state [") or "forged" in line:
                fail("not a state line of the page: " + line)
            if line == muted:
                break
        else:
            fail("no state line after the mute")
        wait_for("the default microphone", in_call("input", ""))

        call(base, "POST", "/_test/calls/end", {"channel": voice, "reason": "over"})
        try:
            code = window.wait(30)
        except subprocess.TimeoutExpired:
            fail("the call window did not end with its call")
        if code != 0:
            fail(f"exit code {code}")
        print("PASS")
    finally:
        for proc in reversed(started):
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        if len(started) == 4:
            try:
                os.killpg(started[3].pid, 9)  # the call window's engine helpers, if any are left
            except OSError:
                pass
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
