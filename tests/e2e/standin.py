"""Starting the stand-in service for the end-to-end scripts, and talking to it as the client does."""
import json
import re
import subprocess
import sys
import urllib.request


def start_server(script, lifetime, test_control=False, extra=()):
    """Starts the stand-in on a free port; returns the process and its base address.

    The stand-in is strict: it refuses requests of a form the real service would refuse."""
    args = [sys.executable, script, "--port", "0", "--lifetime", str(lifetime), *extra]
    if test_control:
        args.append("--test-control")
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline().strip()
    match = re.fullmatch(r"listening on (http://127\.0\.0\.1:\d+(?:/\S*)?)", line)
    if not match:
        proc.kill()
        sys.exit(f"stand-in did not start: {line!r}")
    return proc, match.group(1)


def call(base, method, path, body=None, token=None):
    """One request as the client makes it: Origin, the session cookie, a type only for a body."""
    data = None if body is None else json.dumps(body, separators=(",", ":"), sort_keys=True).encode()
    request = urllib.request.Request(base + path, data=data, method=method)
    request.add_header("Origin", base)
    if data is not None:
        request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Cookie", f"chat_session={token}")
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.load(answer)
