#!/usr/bin/python3
"""CPU of the signed-in main window while messages arrive: the program runs on a private X
server (software GL), signed in, with a group channel of HISTORY messages open; another
account then posts one message a second for MESSAGES seconds. Prints, per run and as the
median of RUNS runs, the program's CPU over those seconds, the frames it ran, the frames it
presented (swaps counted by a small preloaded shim) and the CPU per presented frame.

  bench/message_cpu.py [path/to/quorb-chat]
  environment: RUNS (3), MESSAGES (30), HISTORY (1000), PERF=FILE records a cpu-clock profile
  with call graphs of the whole measured window into FILE (of the last run). MEMORY=1 serves the
  whole history as one page, so the window holds all of it, and prints the program's memory
  (smaps_rollup) once the channel is shown and again after the messages."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import standin  # noqa: E402
from sign_in_e2e import Person  # noqa: E402
from shim_tools import build_shim, stop, ticks  # noqa: E402
from window_e2e import start_xvfb, wait_for, windows  # noqa: E402

SHIM = r"""
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
typedef void (*swap_fn)(void*);
static unsigned long swaps;
static void save(void) {
  const char* path = getenv("SWAP_COUNT_FILE");
  if (!path) return;
  FILE* f = fopen(path, "w");
  if (f) { fprintf(f, "%lu\n", swaps); fclose(f); }
}
void SDL_GL_SwapWindow(void* window) {
  static swap_fn real;
  if (!real) real = (swap_fn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  ++swaps;
  save();
  real(window);
}
"""


def read_int(path):
    try:
        with open(path) as f:
            return int(f.read().strip() or 0)
    except FileNotFoundError:
        return 0


def frames_logged(path):
    # The diagnostic log prints "fps N ..." once a second: the frames of that second.
    try:
        with open(path) as f:
            return sum(int(line.split()[1]) for line in f if line.startswith("fps "))
    except FileNotFoundError:
        return 0


def memory(pid, when):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        fields = dict((line.split()[0].rstrip(":"), int(line.split()[1])) for line in f if line.split()[-1] == "kB")
    print(f"memory {when}: pss {fields['Pss'] / 1024:.1f} MiB (anonymous {fields['Pss_Anon'] / 1024:.1f}, "
          f"files {fields['Pss_File'] / 1024:.1f}), rss {fields['Rss'] / 1024:.1f} MiB", flush=True)


def one_run(binary, server_script, shim, work, messages, history, perf_file):
    server, base = standin.start_server(server_script, 120 + messages, test_control=True)
    xvfb = program = perf = None
    try:
        me = standin.call(base, "POST", "/_test/users", {"name": "Maya", "handle": "maya"})
        other = standin.call(base, "POST", "/_test/users", {"name": "Noam", "handle": "noam"})
        me_id, other_id = me["user"]["id"], other["user"]["id"]
        group = standin.call(base, "POST", "/_test/servers", {
            "owner": me_id, "name": "Readers", "members": [other_id],
            "channels": [{"kind": "text", "name": "general"}]})["server"]
        channel = next(c for c in group["channels"] if c["kind"] == "text")
        old = [{"channel": channel["id"], "author": (me_id, other_id)[i % 2], "silent": True,
                "content": f"message {i}: a line of ordinary chat, about as long as most of them are"}
               for i in range(history)]
        if os.environ.get("MEMORY"):
            standin.call(base, "POST", "/_test/config", {"page_size": max(history, 1)})
        for start in range(0, len(old), 200):
            standin.call(base, "POST", "/_test/messages", {"messages": old[start:start + 200]})

        home = os.path.join(work, "home")
        folder = os.path.join(home, "QUORB Chat")
        os.makedirs(folder, mode=0o700)
        with open(os.path.join(folder, "session-test"), "w") as f:
            f.write(me["token"])
        with open(os.path.join(folder, "lang"), "w") as f:
            f.write("en")
        xvfb, display = start_xvfb()
        ui_map = os.path.join(work, "ui.map")
        log = os.path.join(work, "debug.log")
        swaps_file = os.path.join(work, "swaps")
        env = dict(os.environ, DISPLAY=display, APPDATA=home, XDG_RUNTIME_DIR=home, QUORB_SERVER=base,
                   QUORB_TEST_UI_MAP=ui_map, QUORB_DEBUG_LOG=log, SWAP_COUNT_FILE=swaps_file,
                   LD_PRELOAD=shim)
        err = open(os.environ["PROGRAM_LOG"], "w") if os.environ.get("PROGRAM_LOG") else subprocess.DEVNULL
        program = subprocess.Popen([binary], env=env, stdout=err, stderr=err)
        window = wait_for("the window", lambda: (windows(display, visible_only=True) or [None])[0], 30)
        person = Person(display, window, ui_map)
        person.click(f"rail/srv/{group['id']}")
        person.click(f"side/ch/{channel['id']}")
        person.entry("composer")
        # The pointer leaves the window, so no hover changes what is drawn.
        person.xdotool("mousemove", "1500", "990")
        time.sleep(3)
        if os.environ.get("SHOT"):
            subprocess.run(["xwd", "-root", "-silent", "-out", os.environ["SHOT"]], env=person.env, check=True)

        if os.environ.get("MEMORY"):
            memory(program.pid, f"with the channel of {history} messages shown")
        if perf_file:
            perf = subprocess.Popen(["perf", "record", "-q", "-e", "cpu-clock", "-F", "2000", "-g",
                                     "-o", perf_file, "-p", str(program.pid)],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        hz = os.sysconf("SC_CLK_TCK")
        t0, s0, f0 = ticks(program.pid), read_int(swaps_file), frames_logged(log)
        start = time.monotonic()
        for i in range(messages):
            standin.call(base, "POST", "/_test/messages",
                         {"channel": channel["id"], "author": other_id, "content": f"new message {i}"})
            time.sleep(max(0.0, start + i + 1 - time.monotonic()))
        t1, s1, f1 = ticks(program.pid), read_int(swaps_file), frames_logged(log)
        if perf:
            perf.send_signal(2)
            perf.wait(timeout=60)
        assert program.poll() is None, "the program ended"
        if os.environ.get("MEMORY"):
            memory(program.pid, f"after {messages} more")
        cpu = (t1 - t0) / hz
        return cpu, f1 - f0, s1 - s0
    finally:
        if perf and perf.poll() is None:
            perf.kill()
        stop(program, xvfb, server)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/release/src/shell/quorb-chat")
    runs = int(os.environ.get("RUNS", "3"))
    messages = int(os.environ.get("MESSAGES", "30"))
    history = int(os.environ.get("HISTORY", "1000"))
    perf_file = os.environ.get("PERF")
    server_script = os.path.join(ROOT, "tests/service/server.py")
    results = []
    with tempfile.TemporaryDirectory() as shim_dir:
        shim = build_shim(shim_dir, "swaps", SHIM)
        for run in range(runs):
            with tempfile.TemporaryDirectory() as work:
                last = run == runs - 1
                cpu, frames, presented = one_run(binary, server_script, shim, work, messages, history,
                                                 perf_file if last else None)
            per = 1000 * cpu / presented if presented else float("nan")
            print(f"run {run + 1}: cpu {cpu:.2f} s over {messages} messages, {frames} frames, "
                  f"{presented} presented, {per:.1f} ms cpu per presented frame", flush=True)
            results.append((cpu, frames, presented, per))
    cpu, frames, presented, per = (statistics.median(r[i] for r in results) for i in range(4))
    print(f"median of {runs}: cpu {cpu:.2f} s, {frames:g} frames, {presented:g} presented, "
          f"{per:.1f} ms per presented frame (load {os.getloadavg()[0]:.1f})")


if __name__ == "__main__":
    main()
