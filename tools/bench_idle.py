#!/usr/bin/env python3
"""How little pwboot costs while it waits at its question, and how fast it answers a key.

Runs pwboot in a real terminal (tmux, 80 x 25), waits until the question stands, then
measures the CPU time it uses while left waiting for 5 s, and the time from a key (N) to
the cancellation screen appearing. Usage: python3 tools/bench_idle.py [trials]
"""
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PWBOOT = os.path.join(ROOT, "build", "bin", "pwboot")
SOCKET = f"pw-bench-{os.getpid()}"  # one server per trial: a new name each time


def tmux(*args):
    done = subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *args],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"tmux {' '.join(args)}: {done.stderr.strip()}")
    return done.stdout


def screen():
    return tmux("capture-pane", "-p", "-t", "bench")


def wait_for(text, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if text in screen():
            return time.monotonic()
        time.sleep(0.0005)
    raise RuntimeError(f"never saw {text!r}:\n{screen()}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def trial(directory, idle_seconds):
    global SOCKET
    SOCKET = f"pw-bench-{os.getpid()}-{time.monotonic_ns()}"
    tmux("new-session", "-d", "-s", "bench", "-x", "80", "-y", "25", "-c", directory,
         f"{PWBOOT} C: 5; sleep 60")
    try:
        wait_for("Press  Y   or  N")
        shell = int(tmux("list-panes", "-t", "bench", "-F", "#{pane_pid}").strip())
        pid = int(subprocess.run(["pgrep", "-P", str(shell), "pwboot"], capture_output=True,
                                 text=True).stdout.split()[0])
        before = cpu_seconds(pid)
        time.sleep(idle_seconds)
        used = cpu_seconds(pid) - before
        sent = time.monotonic()
        tmux("send-keys", "-t", "bench", "n")
        shown = wait_for("The normal installation has been terminated")
        return used / idle_seconds * 100.0, (shown - sent) * 1000.0
    finally:
        subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True)


def main():
    trials = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    with tempfile.TemporaryDirectory() as directory:
        results = [trial(directory, 5.0) for _ in range(trials)]
    for cpu, latency in results:
        print(f"idle CPU {cpu:.2f}% of one core over 5 s, key to screen {latency:.1f} ms")
    print(f"worst: idle CPU {max(r[0] for r in results):.2f}%, "
          f"latency {max(r[1] for r in results):.1f} ms "
          "(latency includes tmux's own capture round trips)")


if __name__ == "__main__":
    main()
