#!/usr/bin/python3
"""Runs quorb-chat --probe against the stand-in service and checks the lines it prints."""

import argparse
import os
import re
import socket
import subprocess
import sys
import tempfile

import standin

LOGIN_OK = r"login ok: id=\d+ name=probe"
READY = r"ready: \d+ servers, \d+ dms, \d+ users"
GREETING = '"hello from the desktop app"'

EXPECTED = {
    "probe_send": [
        LOGIN_OK,
        r"ws connected",
        READY,
        r"created group (?P<group>\d+) \(\d+ channels\)",
        r"sent message to #\S+",
        r"live event: message id=\d+ in channel \d+: " + re.escape(GREETING),
        re.escape("history: 1 messages, last = Some(" + GREETING + ")"),
        r"deleted group (?P=group)",
    ],
    # A fresh guest is in no group, so no history is read.
    "probe_only": [LOGIN_OK, r"ws connected", READY],
    "closed_port": [re.escape("login failed: can't reach the server \u2014 check your connection")],
}
# The send test again against a service whose base address has a path, and against one whose
# values are as irregular as the real service may make them.
EXPECTED["probe_send_prefixed"] = EXPECTED["probe_send"]
EXPECTED["probe_send_irregular"] = EXPECTED["probe_send"]
IRREGULAR = {"big_ids": True, "records": "array", "sparse": True, "mixed_case": True, "pins_leading_zero": True,
             "user_online": False}


def start_server(script, case):
    if case == "probe_send_prefixed":
        return standin.start_server(script, 60, extra=("--base-path", "/chat"))
    if case == "probe_send_irregular":
        server, base = standin.start_server(script, 60, test_control=True)
        standin.call(base, "POST", "/_test/config", IRREGULAR)
        return server, base
    return standin.start_server(script, 60)


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--case", required=True, choices=sorted(EXPECTED))
    args = parser.parse_args()

    server = None
    if args.case == "closed_port":
        base = f"http://127.0.0.1:{closed_port()}"
    else:
        server, base = start_server(args.server, args.case)
    try:
        with tempfile.TemporaryDirectory() as appdata:
            env = dict(os.environ, QUORB_SERVER=base, APPDATA=appdata)
            env.pop("QUORB_TOAST_LOG", None)
            switches = ["--probe", "--probe-send"] if args.case.startswith("probe_send") else ["--probe"]
            run = subprocess.run([args.binary, *switches], env=env, capture_output=True, text=True, timeout=60)
            lines = run.stdout.splitlines()
            print("\n".join(lines))
            failures = []
            if run.returncode != 0:
                failures.append(f"exit code {run.returncode}")
            expected = EXPECTED[args.case]
            if len(lines) != len(expected):
                failures.append(f"{len(lines)} lines, expected {len(expected)}")
            else:
                text = "\n".join(lines)
                if not re.fullmatch("\n".join(expected), text):
                    failures.append("the lines do not match")
            written = [os.path.join(d, f) for d, _, files in os.walk(appdata) for f in files]
            if written:
                failures.append(f"files written: {written}")
            if failures:
                print("FAILED: " + "; ".join(failures), file=sys.stderr)
                print(run.stderr, file=sys.stderr)
                return 1
            return 0
    finally:
        if server:
            server.terminate()
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()


if __name__ == "__main__":
    sys.exit(main())
