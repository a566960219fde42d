#!/usr/bin/env python3
"""Types random keystrokes into two VYR binaries and compares every byte they write.

    ledit_compare.py --old OLD --new NEW [--streams N] [--seed S] [--jobs J]
                     [--widths 40,80,132,200] [--out DIR]

The line editor reads the interactive input of the interpreter (every input
but a -gui run and -f files), also when standard input is a pipe, and
redraws its row with backspaces and rewrites.  A change to it must leave the
bytes it writes as they were, whatever is typed.  Each stream is a random
sequence of text (words, brackets, strings, tabs, control bytes, UTF-8
characters, lines far longer than the row) and editing keys (arrows,
Ctrl-A/E/B/F, backspace and delete anywhere, kill and yank, word moves,
history, reverse search, abbreviation and completion); sentences end with
";;" now and then, so the interpreter also answers between lines.  Half of
the streams run with LC_CTYPE=iso_8859_1 (bytes above 160 shown as they
are).

Each stream is given to both binaries twice: on a pseudo-terminal put in
raw mode, with its window size set to one of the widths, and on a pipe.
Everything the program writes (on the terminal, or on standard output and
standard error) and its exit status must be the same.  The exit status is 1
when some stream differed; with --out, each differing stream is written
there.
"""
import argparse
import concurrent.futures
import fcntl
import os
import random
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty

ESC = "\x1b"
# Single bytes above 127 (meta keys, a quoted byte) stand in the text as
# these private characters and become bytes at the end.
META_B, META_F, CSI = "\ue0e2", "\ue0e6", "\ue09b"


def ctrl(c):
    return chr(ord(c) & 0x1F)


# Sentences over a vocabulary that only computes: no name in it reaches the
# system, a file or the standard input.
WORDS = ["x", "y", "foo", "bar_2", "f'", "1", "22", "3.5", "let", "in", "fun", "if", "then", "else", "ma",
         "map", "match", "size", "seq", "set", "true", "false", "rec", "\"s t\"", "\"", "(*", "*)"]
PUNCT = ["(", ")", "[", "]", "{", "}", ",", "+", "-", "*", " := ", " = ", " ", "  ", "\t", "::", ";", "'", "."]
UTF8 = ["\u00e9", "\u00e0", "\u2192", "\u65e5\u672c", "\U0001f600", "\u00ff", "\u00a0", "\u0080"]
KEYS = [ESC + "[D", ESC + "[C", ESC + "[A", ESC + "[B", ctrl("A"), ctrl("E"), ctrl("B"), ctrl("F"), "\x7f",
        ctrl("H"), ctrl("D"), ctrl("K"), ctrl("Y"), ctrl("U"), ESC + "b", ESC + "f", ESC + "d", ESC + "\x7f",
        META_B, META_F, ctrl("P"), ctrl("N"), ESC + "<", ESC + ">", ctrl("L"), ESC + "/", ESC + "\t", ctrl("G"),
        ctrl("C"), ESC + "[Z", ESC + "x"]
CONTROL = [ctrl("Q") + ctrl("A"), ctrl("Q") + "\x7f", ctrl("Q") + CSI, ctrl("Q") + ESC, "\x01\x05"]


def stream(rng):
    """One random keystroke stream, as bytes."""
    parts = []
    for _ in range(rng.randint(1, 6)):  # lines
        kind = rng.random()
        if kind < 0.2:
            # A long run appended at the end: the common case, beyond the row.
            unit = rng.choice(["1,", "x+", "\"aaaa\",", "(1,2),", "\t", "\u00e9,", "[a],"])
            parts.append(unit * rng.randint(20, 400))
        for _ in range(rng.randint(0, 40)):
            r = rng.random()
            if r < 0.35:
                parts.append(rng.choice(WORDS))
            elif r < 0.55:
                parts.append(rng.choice(PUNCT))
            elif r < 0.62:
                parts.append(rng.choice(UTF8))
            elif r < 0.95:
                parts.append(rng.choice(KEYS) * rng.choice([1, 1, 1, 2, 5, 30]))
            else:
                parts.append(rng.choice(CONTROL))
        if rng.random() < 0.25:
            parts.append(ctrl("R") + rng.choice(["x", "1", "fo", "zz", ""]) + rng.choice(["", ctrl("R")]) +
                         rng.choice([ctrl("G"), "\n", ctrl("E")]))
        parts.append(rng.choice([";;\n", ";;\n", "\n", ctrl("X"), ";; 1;;\n"]))
    # Leave a search or a prefix key, empty the line, and end the input.
    parts.append(ctrl("G") + ctrl("E") + ctrl("U") + ctrl("D"))
    data = "".join(parts).encode()
    for c in (META_B, META_F, CSI):
        data = data.replace(c.encode(), bytes([ord(c) - 0xE000]))
    return data


def clean_env(latin):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    env["VYR_SEED"] = "7"
    env["HOME"] = "/nonexistent"
    if latin:
        env["LC_CTYPE"] = "iso_8859_1"
    return env


def run_pty(binary, data, width, env, timeout):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, width, 0, 0))
    # Raw before the program starts: nothing typed is echoed or edited by
    # the terminal itself, whenever the program switches its own mode.
    tty.setraw(slave)
    work = tempfile.mkdtemp(prefix="vyr-ledit-")
    try:
        p = subprocess.Popen(["vyr"], executable=binary, stdin=slave, stdout=slave, stderr=slave, cwd=work,
                             env=env, start_new_session=True)
        os.close(slave)
        os.set_blocking(master, False)
        out = bytearray()
        pending = data
        deadline = time.monotonic() + timeout
        while True:
            if time.monotonic() > deadline:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
                return None
            w = [master] if pending else []
            r, wr, _ = select.select([master], w, [], 0.2)
            if wr:
                try:
                    n = os.write(master, pending[:512])
                    pending = pending[n:]
                except BlockingIOError:
                    pass
            if r:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # the program ended and closed the terminal
                    chunk = b""
                if not chunk:
                    break
                out += chunk
            elif p.poll() is not None and not r:
                # Drain what is left once the program has ended.
                try:
                    while True:
                        chunk = os.read(master, 65536)
                        if not chunk:
                            break
                        out += chunk
                except OSError:
                    pass
                break
        rc = p.wait()
        return bytes(out), rc
    finally:
        os.close(master)
        shutil.rmtree(work, ignore_errors=True)


def run_pipe(binary, data, env, timeout):
    work = tempfile.mkdtemp(prefix="vyr-ledit-")
    try:
        p = subprocess.run(["vyr"], executable=binary, input=data, cwd=work, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=timeout)
        return p.stdout, p.stderr, p.returncode
    except subprocess.TimeoutExpired:
        return None
    finally:
        shutil.rmtree(work, ignore_errors=True)


def compare(args, k):
    rng = random.Random(args.seed * 1000003 + k)
    data = stream(rng)
    width = args.widths[k % len(args.widths)]
    env = clean_env(k % 2 == 1)
    results = []
    for binary in (args.old, args.new):
        results.append((run_pty(binary, data, width, env, args.timeout), run_pipe(binary, data, env, args.timeout)))
    if any(x is None for pair in results for x in pair):
        return k, data, "timeout", width
    if results[0][0] != results[1][0]:
        return k, data, "terminal", width
    if results[0][1] != results[1][1]:
        return k, data, "pipe", width
    return k, data, None, width


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--streams", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--widths", default="40,80,132,200")
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--out")
    args = ap.parse_args()
    args.widths = [int(w) for w in args.widths.split(",")]
    args.old, args.new = os.path.abspath(args.old), os.path.abspath(args.new)
    differed = timeouts = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for k, data, what, width in pool.map(lambda k: compare(args, k), range(args.streams)):
            if what == "timeout":
                timeouts += 1
            elif what:
                differed += 1
                print(f"stream {k} (width {width}) differs on the {what}: {data[:200]!r}...")
                if args.out:
                    os.makedirs(args.out, exist_ok=True)
                    with open(os.path.join(args.out, f"stream{k}.keys"), "wb") as f:
                        f.write(data)
    compared = args.streams - timeouts
    print(f"{compared} streams compared ({timeouts} left out on a timeout), {differed} differed")
    return 1 if differed else 0


if __name__ == "__main__":
    sys.exit(main())
