#!/bin/bash
# Idle CPU of the running program: starts quorb-chat on a private X server with a private
# settings folder, lets it settle, then reads its CPU time over a 10 s window.
#   bench/idle_cpu.sh [path/to/quorb-chat]
# QUORB_SERVER may point at a stand-in service and QUORB_SESSION hold a session token of it,
# so the program runs signed in with its live connection open.
set -euo pipefail
bin=${1:-build/dev/src/shell/quorb-chat}
settle=${SETTLE_SECONDS:-3}
window=${WINDOW_SECONDS:-10}
work=$(mktemp -d)
cleanup() {
  [[ -n ${app:-} ]] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null || true
  [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3<> "$work/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
mkdir -m 700 "$work/run" "$work/appdata"
if [[ -n ${QUORB_SESSION:-} ]]; then
  mkdir -m 700 "$work/appdata/QUORB Chat"
  printf '%s' "$QUORB_SESSION" > "$work/appdata/QUORB Chat/session-test"
fi

DISPLAY=$display XDG_RUNTIME_DIR=$work/run APPDATA=$work/appdata \
  QUORB_SERVER=${QUORB_SERVER:-http://127.0.0.1:9} "$bin" >"$work/out" 2>&1 &
app=$!
sleep "$settle"
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$window"
after=$(ticks)
awk -v d=$((after - before)) -v hz="$hz" -v w="$window" \
  'BEGIN { printf "idle cpu over %d s: %.2f %% (%d ticks)\n", w, 100 * d / hz / w, d }'
