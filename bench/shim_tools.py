"""What the benchmark scripts share: a preloaded shim built from C source, a process's CPU, and
the end of the processes a run started."""
import os
import subprocess


def build_shim(work, name, source):
    """Compiles the C source into lib{name}.so in work; returns its path, for LD_PRELOAD."""
    path = os.path.join(work, name + ".c")
    with open(path, "w") as f:
        f.write(source)
    lib = os.path.join(work, f"lib{name}.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", lib, path, "-ldl"], check=True)
    return lib


def ticks(pid):
    """The process's CPU so far, user and system, all threads, in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def stop(*procs):
    """Ends each process that was started (None for one that was not), killing it after 10 s."""
    for p in procs:
        if p is None or p.poll() is not None:
            continue
        p.terminate()
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
