#!/usr/bin/env python3
"""Listings and help when standard input or output is not a terminal.

The pager would copy to its output whatever piped input the interpreter had
not read yet, so the sentences after a listing were lost.  Without a
terminal on both sides the listing goes straight to standard output, and the
rest of the input is still evaluated.
"""
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time

# The comment keeps input unread behind the first listing, more than any
# input buffer holds.
INPUT = b"!help;;\n(* " + b"x" * 200000 + b" *)\n!list;;\n!type;;\n1 + 1;;\n"
# What each listing writes first, in input order, then the value of 1 + 1.
MARKERS = [b"HELP\n", b"(** ----- List of current bindings ----- *)", b"Copyright and legal notice",
           b" Bindings --- *)", b" Collection Types --- *)", b"\n2\n"]


def check(name, out, status):
    ok = status == 0
    at = 0
    for m in MARKERS:
        i = out.find(m, at)
        if i < 0:
            ok = False
            print("%s: %r missing (after offset %d)" % (name, m, at))
            break
        at = i + len(m)
    if not ok:
        print("%s: exit status %d; output ends with %r" % (name, status, out[-300:]))
    return ok


def env():
    return dict(os.environ, VYR_SEED="1")


def piped(binary):
    with tempfile.TemporaryDirectory(prefix="vyr-pipe-") as d:
        p = subprocess.run(["vyr", "-gui"], executable=binary, input=INPUT, cwd=d, env=env(),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    ok = check("piped input and output", p.stdout, p.returncode)
    if not p.stderr.endswith(b"Good bye.\n\n"):
        print("piped input and output: no end of input reported; stderr ends with %r" % p.stderr[-200:])
        ok = False
    return ok


def terminal_output(binary):
    # Piped input, output on a terminal: the case where the pager ate the input.
    master, slave = pty.openpty()
    with tempfile.TemporaryDirectory(prefix="vyr-pipe-") as d:
        proc = subprocess.Popen(["vyr", "-gui"], executable=binary, cwd=d, env=env(), stdin=subprocess.PIPE,
                                stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)
        # Written from a thread: the interpreter may fill the terminal
        # before it has read the whole input, and waits for the reader.
        def feed():
            try:
                proc.stdin.write(INPUT)
                proc.stdin.close()
            except BrokenPipeError:  # killed as a pager waiting for a key
                pass
        writer = threading.Thread(target=feed)
        writer.start()
        out = b""
        deadline = time.time() + 20
        while True:
            ready, _, _ = select.select([master], [], [], max(0.0, deadline - time.time()))
            if not ready:  # a pager waiting for a key
                os.killpg(proc.pid, signal.SIGKILL)
                out += b"\n(timed out)"
                break
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's last writer has gone
                break
            if not chunk:
                break
            out += chunk
        status = proc.wait(timeout=60)
        writer.join()
    os.close(master)
    return check("piped input, terminal output", out.replace(b"\r\n", b"\n"), status)


def main():
    binary = os.path.abspath(sys.argv[1])
    results = [piped(binary), terminal_output(binary)]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
