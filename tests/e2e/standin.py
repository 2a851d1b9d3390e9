"""Starting the stand-in service for the end-to-end scripts."""
import re
import subprocess
import sys


def start_server(script, lifetime, test_control=False):
    """Starts the stand-in on a free port; returns the process and its base address."""
    args = [sys.executable, script, "--port", "0", "--lifetime", str(lifetime)]
    if test_control:
        args.append("--test-control")
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline().strip()
    match = re.fullmatch(r"listening on (http://127\.0\.0\.1:\d+)", line)
    if not match:
        proc.kill()
        sys.exit(f"stand-in did not start: {line!r}")
    return proc, match.group(1)
