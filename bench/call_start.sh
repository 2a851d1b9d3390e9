#!/bin/bash
# Start-up of the call window program: the time from its start to its first state line (the
# page loaded and reported through the bridge), cold once and then warm, and the memory of its
# whole process tree (the program and the engine's helpers) once the page has reported, and
# how many lines it wrote to standard error on the way.
# Runs on a private X server with a local page; no sound server.
#   bench/call_start.sh [path/to/quorb-call] [warm runs]
set -euo pipefail
bin=$(readlink -f "${1:-build/dev/call_window/quorb-call}")
runs=${2:-5}
work=$(mktemp -d)
cleanup() {
  [[ -n ${page:-} ]] && kill "$page" 2>/dev/null && wait "$page" 2>/dev/null || true
  [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3<> "$work/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"

mkdir "$work/site" "$work/home"
cat > "$work/site/index.html" <<'HTML'
<!doctype html><html><body style="background:#161616">
<script>QUORBApp.state(JSON.stringify({standby:true,muted:false,deaf:false}));</script>
</body></html>
HTML
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
page=$!
for _ in $(seq 50); do python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" \
  2>/dev/null && break; sleep 0.1; done

DISPLAY=$display HOME=$work/home XDG_RUNTIME_DIR=$work/home PULSE_SERVER=unix:$work/none \
  DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus \
  python3 - "$bin" "http://127.0.0.1:$port" "$work/home/call-web" "$runs" <<'PY'
import os, select, signal, subprocess, sys, time
binary, origin, data, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def tree(root):
    kids = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            kids.setdefault(ppid, []).append(int(entry))
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(kids.get(pid, []))
    return out

def memory(pids, key, name):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/{name}") as f:
                for line in f:
                    if line.startswith(key + ":"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total

def one_start():
    start = time.monotonic()
    errors = open(data + ".stderr", "w+b")
    # The address over standard input, as the chat program hands it.
    proc = subprocess.Popen([binary, "-", "QUORB Chat", data, origin, "0", "161616"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors,
                            start_new_session=True)
    proc.stdin.write((origin + "/\n").encode())
    proc.stdin.flush()
    line = b""
    while not line.endswith(b"\n"):
        ready, _, _ = select.select([proc.stdout], [], [], 60)
        if not ready:
            sys.exit("no state line within 60 s")
        chunk = os.read(proc.stdout.fileno(), 4096)
        if not chunk:
            sys.exit("the program ended without a state line")
        line += chunk
    elapsed = time.monotonic() - start
    time.sleep(1)  # let the helpers settle before measuring
    pids = tree(proc.pid)
    rss = memory(pids, "VmRSS", "status")
    pss = memory(pids, "Pss", "smaps_rollup")
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    errors.seek(0)
    error_lines = errors.read().count(b"\n")
    errors.close()
    return elapsed, len(pids), rss, pss, error_lines

cold = one_start()
warm = [one_start() for _ in range(runs)]
times = sorted(w[0] for w in warm)
print(f"first state line, cold: {cold[0] * 1000:.0f} ms")
print(f"first state line, warm: median {times[len(times) // 2] * 1000:.0f} ms, "
      f"min {times[0] * 1000:.0f} ms, max {times[-1] * 1000:.0f} ms over {runs} runs")
last = warm[-1]
print(f"process tree: {last[1]} processes, RSS sum {last[2] / 1024:.0f} MiB, PSS sum {last[3] / 1024:.0f} MiB")
print(f"standard error: {last[4]} lines")
PY
