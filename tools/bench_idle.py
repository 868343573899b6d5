#!/usr/bin/env python3
"""How little pwboot costs while it waits for a key, and how fast it answers one.

Idle CPU: runs pwboot in a real terminal (tmux, 80 x 25), waits until its question stands,
and measures the CPU time it uses while left waiting 10 s, then the same at its final prompt
(after Y). The time comes from the scheduler's own count (/proc/PID/schedstat, nanoseconds):
the clock ticks of /proc/PID/stat are too coarse for a figure below 0.1 %.

Key to next screen: tmux's own client calls take about 4 ms each, more than the program
needs, so this part runs pwboot on a pseudo-terminal of its own that answers the terminal's
cursor question at once, writes the key into it and reads the screen back directly: from
the key (Y at the question, any key at the final prompt) to the last text of the next screen
(or the end of the program).

Usage: python3 tools/bench_idle.py [trials]
"""
import fcntl
import os
import pty
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PWBOOT = os.path.join(ROOT, "build", "bin", "pwboot")
IDLE_SECONDS = 10.0
QUESTION = "Press  Y   or  N"
FINAL_PROMPT = "Press any key to continue"
CURSOR_QUESTION = b"\x1b[6n"
SOCKET = ""  # one tmux server per trial: a new name each time


def tmux(*args):
    done = subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *args],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"tmux {' '.join(args)}: {done.stderr.strip()}")
    return done.stdout


def wait_on_screen(text, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        screen = tmux("capture-pane", "-p", "-t", "bench")
        if text in screen:
            return
        time.sleep(0.01)
    raise RuntimeError(f"never saw {text!r}:\n{screen}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/schedstat") as stat:
        return int(stat.read().split()[0]) / 1e9


def idle_cpu_percent(pid):
    before = cpu_seconds(pid)
    time.sleep(IDLE_SECONDS)
    return (cpu_seconds(pid) - before) / IDLE_SECONDS * 100.0


def idle_trial(directory):
    """Idle CPU at the question and at the final prompt, in tmux."""
    global SOCKET
    SOCKET = f"pw-bench-{os.getpid()}-{time.monotonic_ns()}"
    tmux("new-session", "-d", "-s", "bench", "-x", "80", "-y", "25", "-c", directory,
         f"{PWBOOT} C: 5; sleep 60")
    try:
        wait_on_screen(QUESTION)
        shell = int(tmux("list-panes", "-t", "bench", "-F", "#{pane_pid}").strip())
        pid = int(subprocess.run(["pgrep", "-P", str(shell), "pwboot"], capture_output=True,
                                 text=True).stdout.split()[0])
        question = idle_cpu_percent(pid)
        tmux("send-keys", "-t", "bench", "y")
        wait_on_screen(FINAL_PROMPT)
        final_prompt = idle_cpu_percent(pid)
        return question, final_prompt
    finally:
        subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True)


class Terminal:
    """pwboot on a pseudo-terminal of 80 x 25 whose other side is this script."""

    def __init__(self, directory):
        self.controller, terminal = pty.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen([PWBOOT, "C:", "5"], cwd=directory, stdin=terminal,
                                        stdout=terminal, stderr=terminal,
                                        preexec_fn=own_terminal)
        os.close(terminal)
        self.output = b""

    def read_until(self, text, timeout=10.0):
        """Reads the screen until the text comes; the time it came. Answers the cursor
        question as a terminal does."""
        end = time.monotonic() + timeout
        while text.encode() not in self.output:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.controller], [], [], left)[0]:
                raise RuntimeError(f"never saw {text!r}")
            try:
                chunk = os.read(self.controller, 65536)
            except OSError:  # the program ended and its terminal closed
                chunk = b""
            if not chunk:
                raise RuntimeError(f"the program ended before {text!r}")
            if CURSOR_QUESTION in chunk:
                os.write(self.controller, b"\x1b[1;1R")
            self.output += chunk
        return time.monotonic()

    def key_to(self, key, text):
        self.output = b""
        sent = time.monotonic()
        os.write(self.controller, key)
        return (self.read_until(text) - sent) * 1000.0

    def key_to_end(self, key):
        sent = time.monotonic()
        os.write(self.controller, key)
        self.process.wait(timeout=10)
        return (time.monotonic() - sent) * 1000.0

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.controller)


def latency_trial(directory):
    """Key to next screen at the question and at the final prompt, on a pty of our own."""
    terminal = Terminal(directory)
    try:
        terminal.read_until(QUESTION)
        time.sleep(0.5)  # long enough for the poll to rest
        question = terminal.key_to(b"y", FINAL_PROMPT)
        time.sleep(0.5)
        final_prompt = terminal.key_to_end(b"x")
        return question, final_prompt
    finally:
        terminal.close()


def main():
    trials = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    with tempfile.TemporaryDirectory() as directory:
        idle = [idle_trial(directory) for _ in range(trials)]
        latency = [latency_trial(directory) for _ in range(trials)]
    for (q_cpu, p_cpu), (q_ms, p_ms) in zip(idle, latency):
        print(f"question: idle CPU {q_cpu:.3f}% of one core over {IDLE_SECONDS:.0f} s, key to "
              f"next screen {q_ms:.2f} ms; final prompt: idle CPU {p_cpu:.3f}%, key to end "
              f"{p_ms:.2f} ms")
    print(f"worst: idle CPU {max(max(i) for i in idle):.3f}%, "
          f"key to screen {max(max(l) for l in latency):.2f} ms")


if __name__ == "__main__":
    main()
