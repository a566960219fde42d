#!/usr/bin/env python3
"""Runs the programs of bench/programs/ under VYR, Lua 5.4 and CPython, side
by side, and prints the median user time of each, the ratios of VYR's time to
the others', and the peak resident memory of each.

Every program exists three times, written the same way in each language
(globals where VYR uses globals, parameters where it uses parameters).  The
runs alternate: each round runs every program once under each interpreter, in
an order that rotates from round to round, so that a slow spell of the machine
is shared by the three.  User time comes from the kernel's accounting of the
child (wait4); peak memory from /usr/bin/time -v.  Each run's output is
checked, so a fast wrong answer is not measured.

    python3 bench/compare.py [--runs N] [--vyr PATH] [PROGRAM ...]

lua5.4 is installed with apt-get when it is missing (as root); the interpreter
builds and its tests never need it.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = os.path.join(HERE, "programs")

# Program name, the last line each interpreter prints.
EXPECTED = {
    "fib": "832040",
    "while": "10000000",
    "twice": "2000000",
    "concat": "100000",
}


def ensure_lua():
    lua = shutil.which("lua5.4")
    if lua:
        return lua
    if os.geteuid() != 0:
        sys.exit("lua5.4 is missing: install it with `sudo apt-get install -y lua5.4`")
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    if subprocess.run(["apt-get", "install", "-y", "-qq", "lua5.4"], env=env).returncode != 0:
        subprocess.run(["apt-get", "update", "-qq"], env=env, check=True)
        subprocess.run(["apt-get", "install", "-y", "-qq", "lua5.4"], env=env, check=True)
    return shutil.which("lua5.4") or sys.exit("lua5.4 could not be installed")


def cpython():
    # Debian's CPython, as lua5.4 is Debian's Lua; else the one running this.
    return "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def run_once(cmd, expected):
    """User seconds and peak resident kilobytes of one run of cmd."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        proc = subprocess.Popen(
            ["/usr/bin/time", "-v", "-o", report.name] + cmd,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        out = proc.stdout.read()
        err = proc.stderr.read()
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        lines = [l.strip() for l in out.decode(errors="replace").splitlines() if l.strip()]
        if proc.returncode != 0 or not lines or lines[-1] != expected:
            sys.exit(
                "%s: unexpected result (status %d)\n%s%s"
                % (" ".join(cmd), proc.returncode, out.decode(errors="replace")[-400:], err.decode(errors="replace")[-400:])
            )
        peak = 0
        for line in report.read().splitlines():
            if "Maximum resident set size" in line:
                peak = int(line.rsplit(":", 1)[1])
        return usage.ru_utime, peak


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=15, help="rounds (default 15)")
    ap.add_argument("--vyr", default=os.path.join(HERE, "..", "build", "vyr"), help="the VYR binary")
    ap.add_argument("programs", nargs="*", default=list(EXPECTED), help="programs to run (default all)")
    opts = ap.parse_args()
    for p in opts.programs:
        if p not in EXPECTED:
            sys.exit("unknown program %s (one of %s)" % (p, ", ".join(EXPECTED)))
    if not os.access(opts.vyr, os.X_OK):
        sys.exit("%s: no VYR binary (run `make build` first)" % opts.vyr)

    interpreters = [
        ("vyr", lambda p: [opts.vyr, "-f", os.path.join(PROGRAMS, p + ".vyr")]),
        ("lua", lambda p: [ensure_lua(), os.path.join(PROGRAMS, p + ".lua")]),
        ("py", lambda p: [cpython(), os.path.join(PROGRAMS, p + ".py")]),
    ]
    times = {(p, name): [] for p in opts.programs for name, _ in interpreters}
    peaks = {(p, name): [] for p in opts.programs for name, _ in interpreters}
    for r in range(opts.runs):
        for p in opts.programs:
            k = r % len(interpreters)
            for name, cmd in interpreters[k:] + interpreters[:k]:
                t, m = run_once(cmd(p), EXPECTED[p])
                times[(p, name)].append(t)
                peaks[(p, name)].append(m)
        print("round %d/%d done" % (r + 1, opts.runs), file=sys.stderr)

    med = lambda xs: statistics.median(xs)
    print("median user time over %d alternating runs; peak resident memory (max over runs)" % opts.runs)
    print("%-8s %9s %9s %9s %9s %9s   %9s %9s %9s" %
          ("program", "vyr s", "lua s", "py s", "vyr/lua", "vyr/py", "vyr KB", "lua KB", "py KB"))
    for p in opts.programs:
        v, l, y = (med(times[(p, n)]) for n in ("vyr", "lua", "py"))
        print("%-8s %9.3f %9.3f %9.3f %9.2f %9.2f   %9d %9d %9d" % (
            p, v, l, y, v / l if l else float("inf"), v / y if y else float("inf"),
            max(peaks[(p, "vyr")]), max(peaks[(p, "lua")]), max(peaks[(p, "py")])))


if __name__ == "__main__":
    main()
