#!/usr/bin/python3
"""Start-up of the program at the welcome screen: starts quorb-chat RUNS times on a private X
server (software GL) with a private settings folder and prints, per run and as medians, the
time from starting the process until its window is mapped (the X server's MapNotify, watched by
xev on the root window), until its first content is on the screen (the first buffer swap,
timed by a small preloaded shim), and the CPU the process used in its first 5 seconds. With
BREAKDOWN=1 it also lists, per run, when the program reached the steps the shim watches (SDL
and the window, the GL context, the font configuration, the frame loop, the first swap).

  bench/startup.py [path/to/quorb-chat]
  environment: RUNS (5), CPU_SECONDS (5), PERF=FILE records a cpu-clock profile with call
  graphs of the first CPU_SECONDS of the last run into FILE."""

import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from shim_tools import build_shim, stop, ticks  # noqa: E402
from window_e2e import start_xvfb  # noqa: E402

SHIM = r"""
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <stdint.h>

static FILE* out;
static void mark(const char* what) {
  if (!out) {
    const char* path = getenv("STARTUP_MARKS_FILE");
    if (!path || !(out = fopen(path, "w"))) return;
    setvbuf(out, NULL, _IOLBF, 0);
  }
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  fprintf(out, "%.6f %s\n", t.tv_sec + t.tv_nsec / 1e9, what);
}
#define REAL(name, type) static __typeof__(type) real; if (!real) real = (type)dlsym(RTLD_NEXT, #name)

__attribute__((constructor)) static void loaded(void) { mark("libraries loaded"); }

static int (*real_main)(int, char**, char**);
static int marked_main(int argc, char** argv, char** env) {
  mark("main");
  return real_main(argc, argv, env);
}
int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*rtld_fini)(void), void* stack_end) {
  REAL(__libc_start_main, int (*)(int (*)(int, char**, char**), int, char**, void (*)(void), void (*)(void),
                                  void (*)(void), void*));
  real_main = main;
  return real(marked_main, argc, argv, init, fini, rtld_fini, stack_end);
}

int SDL_Init(uint32_t flags) {
  REAL(SDL_Init, int (*)(uint32_t));
  mark("SDL_Init");
  int r = real(flags);
  mark("SDL_Init done");
  return r;
}
void* SDL_CreateWindow(const char* t, int x, int y, int w, int h, uint32_t f) {
  REAL(SDL_CreateWindow, void* (*)(const char*, int, int, int, int, uint32_t));
  mark("SDL_CreateWindow");
  void* r = real(t, x, y, w, h, f);
  mark("SDL_CreateWindow done");
  return r;
}
void* SDL_GL_CreateContext(void* w) {
  REAL(SDL_GL_CreateContext, void* (*)(void*));
  mark("SDL_GL_CreateContext");
  void* r = real(w);
  mark("SDL_GL_CreateContext done");
  return r;
}
void SDL_ShowWindow(void* w) {
  REAL(SDL_ShowWindow, void (*)(void*));
  mark("SDL_ShowWindow");
  real(w);
  mark("SDL_ShowWindow done");
}
void* FcInitLoadConfigAndFonts(void) {
  REAL(FcInitLoadConfigAndFonts, void* (*)(void));
  mark("FcInitLoadConfigAndFonts");
  void* r = real();
  mark("FcInitLoadConfigAndFonts done");
  return r;
}
int SDL_PollEvent(void* e) {
  REAL(SDL_PollEvent, int (*)(void*));
  static int first = 1;
  if (first) { first = 0; mark("first SDL_PollEvent (the frame loop)"); }
  return real(e);
}
void SDL_GL_SwapWindow(void* window) {
  REAL(SDL_GL_SwapWindow, void (*)(void*));
  static int done;
  if (!done) mark("first SDL_GL_SwapWindow");
  real(window);
  if (!done) {
    done = 1;
    mark("first SDL_GL_SwapWindow done");
  }
}
"""


def watch_maps(display):
    """xev on the root window; returns (process, list of monotonic times of MapNotify lines)."""
    xev = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                           env=dict(os.environ, DISPLAY=display), stdout=subprocess.PIPE, text=True)
    maps = []
    ready = threading.Event()

    def read():
        for line in xev.stdout:
            if line.startswith("MapNotify"):
                maps.append(time.monotonic())
            ready.set()

    threading.Thread(target=read, daemon=True).start()
    return xev, maps


def one_run(binary, shim, work, cpu_seconds, perf_file):
    xvfb, display = start_xvfb()
    xev = program = perf = None
    try:
        xev, maps = watch_maps(display)
        time.sleep(0.5)  # xev has selected its events
        home = os.path.join(work, "home")
        os.makedirs(home, mode=0o700)
        marks_file = os.path.join(work, "marks")
        env = dict(os.environ, DISPLAY=display, APPDATA=home, XDG_RUNTIME_DIR=home,
                   QUORB_SERVER="http://127.0.0.1:9", STARTUP_MARKS_FILE=marks_file, LD_PRELOAD=shim)
        env.pop("QUORB_DEBUG_LOG", None)
        command = [binary]
        if perf_file:
            # The profiled run starts the program under perf, so its first instructions are seen;
            # its figures include perf's own work.
            command = ["perf", "record", "-q", "-e", "cpu-clock", "-F", "4000", "-g", "-o", perf_file, "--",
                       binary]
        start = time.monotonic()
        program = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(max(0.0, start + cpu_seconds - time.monotonic()))
        assert program.poll() is None, "the program ended"
        pid = program.pid
        if perf_file:
            perf = program
            with open(f"/proc/{perf.pid}/task/{perf.pid}/children") as f:
                pid = int(f.read().split()[0])
        cpu = ticks(pid) / os.sysconf("SC_CLK_TCK")
        if perf:
            os.kill(pid, 15)
            perf.wait(timeout=60)
        with open(marks_file) as f:
            marks = [((float(t) - start) * 1000, what) for t, what in (line.rstrip("\n").split(" ", 1) for line in f)]
        first_swap = next(t for t, what in marks if what == "first SDL_GL_SwapWindow done")
        mapped = (maps[0] - start) * 1000 if maps else float("nan")
        marks.append((mapped, "window mapped (MapNotify)"))
        return mapped, first_swap, cpu, sorted(marks)
    finally:
        if perf and perf.poll() is None:
            perf.kill()
        stop(program, xev, xvfb)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/release/src/shell/quorb-chat")
    runs = int(os.environ.get("RUNS", "5"))
    cpu_seconds = float(os.environ.get("CPU_SECONDS", "5"))
    perf_file = os.environ.get("PERF")
    results = []
    with tempfile.TemporaryDirectory() as shim_dir:
        shim = build_shim(shim_dir, "startupmarks", SHIM)
        for run in range(runs):
            with tempfile.TemporaryDirectory() as work:
                mapped, content, cpu, marks = one_run(binary, shim, work, cpu_seconds,
                                                      perf_file if run == runs - 1 else None)
            if os.environ.get("BREAKDOWN"):
                for t, what in marks:
                    print(f"  {t:7.1f} ms  {what}")
            print(f"run {run + 1}: mapped {mapped:.0f} ms, first content {content:.0f} ms, "
                  f"cpu in the first {cpu_seconds:g} s {cpu:.2f} s", flush=True)
            results.append((mapped, content, cpu))
    mapped, content, cpu = (statistics.median(r[i] for r in results) for i in range(3))
    print(f"median of {runs}: mapped {mapped:.0f} ms, first content {content:.0f} ms, "
          f"cpu {cpu:.2f} s (load {os.getloadavg()[0]:.1f})")


if __name__ == "__main__":
    main()
