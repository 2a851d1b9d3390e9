#!/bin/bash
# Memory of an idle window: starts quorb-chat on a private X server with a private settings
# folder (so it shows the welcome screen), lets it settle, then prints where its memory goes:
# the totals of /proc/PID/smaps_rollup, resident memory by kind of mapping, the largest
# anonymous mappings, and the program's threads.
#   bench/memory.sh [path/to/quorb-chat]
# QUORB_SERVER may point at a stand-in service; by default the address is a closed port, and
# the welcome screen shows all the same.
# SIGNED_IN=1 measures the signed-in window instead: a stand-in account with a group channel of
# HISTORY (1,000) messages, all loaded and shown, through bench/message_cpu.py.
set -euo pipefail
bin=${1:-build/release/src/shell/quorb-chat}
[[ -x $bin ]] || bin=build/dev/src/shell/quorb-chat
if [[ -n ${SIGNED_IN:-} ]]; then
  MEMORY=1 RUNS=1 MESSAGES=${MESSAGES:-0} exec "$(dirname "$0")/message_cpu.py" "$bin"
fi
settle=${SETTLE_SECONDS:-5}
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

DISPLAY=$display XDG_RUNTIME_DIR=$work/run APPDATA=$work/appdata \
  QUORB_SERVER=${QUORB_SERVER:-http://127.0.0.1:9} "$bin" >"$work/out" 2>&1 &
app=$!
sleep "$settle"
[[ -d /proc/$app ]] || { echo "memory.sh: the program ended early" >&2; cat "$work/out" >&2; exit 1; }

echo "program: $bin (pid $app), after ${settle} s at the welcome screen"
echo
echo "== totals (smaps_rollup, kB)"
grep -E '^(Rss|Pss|Pss_Anon|Pss_File|Anonymous|Swap):' "/proc/$app/smaps_rollup"

echo
echo "== resident by mapping (kB)"
# Each mapping's Rss and Anonymous summed by what backs it: heap, stacks, other anonymous
# memory, GPU/driver device memory, and files (named by their base name).
awk '
  /^[0-9a-f]+-[0-9a-f]+ / {
    name = (NF >= 6) ? $6 : "[anon]"
    if (name ~ /^\//) { n = split(name, parts, "/"); name = parts[n] }
    next
  }
  /^Rss:/       { rss[name] += $2 }
  /^Anonymous:/ { anon[name] += $2 }
  END {
    printf "%10s %10s  %s\n", "rss", "anonymous", "mapping"
    for (k in rss) if (rss[k] >= 256) printf "%10d %10d  %s\n", rss[k], anon[k], k
  }' "/proc/$app/smaps" | sort -k1,1nr | head -30

echo
echo "== anonymous memory by owner (kB)"
# The software renderer's own libraries hold private copies of their pages (relocations); on
# a real GPU they are not loaded at all. Everything else anonymous is the heap and unnamed
# mappings (thread stacks, large allocations, the renderer's buffers).
awk '
  /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anon]"; next }
  /^Anonymous:/ {
    if (name ~ /(libLLVM|swrast_dri|libGLX_mesa|libgallium|libglapi)/) gl += $2
    else if (name == "[heap]" || name == "[anon]" || name ~ /^\[stack/) ours += $2
    else libs += $2
  }
  END {
    printf "%10d  heap and unnamed mappings\n", ours
    printf "%10d  private pages of the software renderer libraries\n", gl
    printf "%10d  private pages of other libraries and the program\n", libs
  }' "/proc/$app/smaps"

echo
echo "== largest anonymous mappings (kB)"
awk '
  /^[0-9a-f]+-[0-9a-f]+ / { range = $1; name = (NF >= 6) ? $6 : "[anon]"; next }
  /^Anonymous:/ { if ($2 >= 512) printf "%10d  %s %s\n", $2, range, name }
' "/proc/$app/smaps" | sort -k1,1nr | head -15

echo
echo "== threads"
count=0
for task in /proc/$app/task/*; do
  printf "  %-8s %s\n" "$(basename "$task")" "$(cat "$task/comm")"
  count=$((count + 1))
done
echo "  $count threads"
