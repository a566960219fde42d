#!/usr/bin/env python3
"""Runs the labelled-graph patch of bench/patch_grf/ under VYR, CPython and
as a hand-written C++ loop, side by side, niced, at n = 10^4 and 2 x 10^4
nodes, and prints the median user time and the peak resident memory of
each, with the time per match of the patch alone.

Every program exists three times, doing the same work (patch.vyr,
patch.py, patch.cpp compiled here with g++ -O2): build a graph of n nodes
with two edges each, then apply a two-rule patch ten times (3n matches per
application).  Each also runs with no application ("build"), and the
difference is the patch's share; per match = that share / (10 x 3n).  The
VYR graph is built by graph_process from a sequence of records, not read
from a literal.  The runs alternate, and each run's last line of output is
checked, as bench/compare.py does.

    python3 bench/patch_grf/compare.py [--runs N] [--vyr PATH]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import compare  # noqa: E402  (bench/compare.py)

SIZES = (10000, 20000)
REPS = 10
NICE = ["nice", "-n", "10"]
# The program's variants: the number of applications.
VARIANTS = {"build": 0, "patch": REPS}

# Workload name, n, applications -> the last line the three print.
EXPECTED = {("patch", n): str(n * (n - 1)) for n in SIZES}
EXPECTED.update({("build", n): str(n * (n - 1) // 2) for n in SIZES})


def vyr_script(work, n, reps):
    """patch.vyr with its n and reps lines set."""
    path = os.path.join(work, "patch_%d_%d.vyr" % (n, reps))
    with open(os.path.join(HERE, "patch.vyr")) as f:
        text = f.read()
    text = text.replace("n := 10000 ;;", "n := %d ;;" % n, 1).replace("reps := 10 ;;", "reps := %d ;;" % reps, 1)
    with open(path, "w") as f:
        f.write(text)
    return path


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=7, help="rounds (default 7)")
    ap.add_argument("--vyr", default=os.path.join(HERE, "..", "..", "build", "vyr"), help="the VYR binary")
    opts = ap.parse_args()
    if not os.access(opts.vyr, os.X_OK):
        sys.exit("%s: no VYR binary (run `make build` first)" % opts.vyr)
    gxx = shutil.which("g++") or sys.exit("g++ is needed for the C++ loop")
    work = tempfile.mkdtemp(prefix="vyr-bench-")
    try:
        cxx = os.path.join(work, "patch")
        subprocess.run([gxx, "-O2", "-std=c++20", "-o", cxx, os.path.join(HERE, "patch.cpp")], check=True)
        scripts = {(v, n): vyr_script(work, n, reps) for v, reps in VARIANTS.items() for n in SIZES}
        interpreters = [
            ("vyr", lambda v, n: NICE + [opts.vyr, "-f", scripts[(v, n)]]),
            ("py", lambda v, n: NICE + [compare.cpython(), os.path.join(HERE, "patch.py"), str(n), str(VARIANTS[v])]),
            ("c++", lambda v, n: NICE + [cxx, str(n), str(VARIANTS[v])]),
        ]
        workloads = [(v, n) for n in SIZES for v in VARIANTS]
        times = {(w, i): [] for w in workloads for i, _ in interpreters}
        peaks = {(w, i): [] for w in workloads for i, _ in interpreters}
        for r in range(opts.runs):
            for w in workloads:
                k = r % len(interpreters)
                for name, cmd in interpreters[k:] + interpreters[:k]:
                    t, m = compare.run_once(cmd(*w), EXPECTED[w])
                    times[(w, name)].append(t)
                    peaks[(w, name)].append(m)
            print("round %d/%d done" % (r + 1, opts.runs), file=sys.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    med = statistics.median
    names = [i for i, _ in interpreters]
    print("median user time over %d alternating runs (s), peak resident memory (max over runs, KB)" % opts.runs)
    print("%-14s %9s %9s %9s   %8s %8s   %8s %8s %8s" % (
        "workload", "vyr s", "py s", "c++ s", "vyr/py", "vyr/c++", "vyr KB", "py KB", "c++ KB"))
    for w in workloads:
        t = [med(times[(w, i)]) for i in names]
        m = [max(peaks[(w, i)]) for i in names]
        print("%-14s %9.3f %9.3f %9.3f   %8.2f %8.2f   %8d %8d %8d" % (
            "%s %d" % w, t[0], t[1], t[2], t[0] / t[1] if t[1] else float("inf"),
            t[0] / t[2] if t[2] else float("inf"), m[0], m[1], m[2]))
    print("patch alone (patch - build), per match: %d applications of 3n matches" % REPS)
    print("%-14s %9s %9s %9s" % ("n", "vyr us", "py us", "c++ us"))
    per = {}
    for n in SIZES:
        row = []
        for i in names:
            share = med(times[(("patch", n), i)]) - med(times[(("build", n), i)])
            per[(n, i)] = share / (REPS * 3 * n) * 1e6
            row.append(per[(n, i)])
        print("%-14d %9.3f %9.3f %9.3f" % (n, *row))
    print("%-14s %9.2f %9.2f %9.2f" % ("ratio 2n / n", *(per[(SIZES[1], i)] / per[(SIZES[0], i)]
                                                          if per[(SIZES[0], i)] else float("inf") for i in names)))


if __name__ == "__main__":
    main()
