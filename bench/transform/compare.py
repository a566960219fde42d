#!/usr/bin/env python3
"""Runs the transformation programs of bench/transform/ under VYR, CPython
and as hand-written C++ loops, side by side, and prints the median user
time of each, the ratios of VYR's time to the others' and the peak
resident memory of each (the largest over the runs).

Every program exists three times, doing the same work the same way: the
VYR program applies a transformation (bubble: the swap rule to a fixpoint
over 2000 random integers; ca: rule 110 over 10^4 cells for 100 steps;
life: the Game of Life on a 256 x 256 torus for 100 generations;
gillespie, gillespie2: 10^5 events of three reactions over a bag of 10^5,
then 2 x 10^5 molecules, under the Gillespie strategy), the
CPython one writes each application as a plain loop building a new list,
and the C++ one as a loop over vectors (compiled here with g++ -O2).  The
runs alternate, and each run's last line of output is checked, as
bench/compare.py does.

    python3 bench/transform/compare.py [--runs N] [--vyr PATH] [PROGRAM ...]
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

# Program name, the last line the three print.
EXPECTED = {
    "bubble": "true",
    "ca": "52",
    "life": "7900",
    "gillespie": "50000",
    "gillespie2": "100000",
}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=7, help="rounds (default 7)")
    ap.add_argument("--vyr", default=os.path.join(HERE, "..", "..", "build", "vyr"), help="the VYR binary")
    ap.add_argument("programs", nargs="*", default=list(EXPECTED), help="programs to run (default all)")
    opts = ap.parse_args()
    for p in opts.programs:
        if p not in EXPECTED:
            sys.exit("unknown program %s (one of %s)" % (p, ", ".join(EXPECTED)))
    gxx = shutil.which("g++") or sys.exit("g++ is needed for the C++ loops")
    work = tempfile.mkdtemp(prefix="vyr-bench-")
    try:
        for p in opts.programs:
            subprocess.run([gxx, "-O2", "-std=c++20", "-o", os.path.join(work, p), os.path.join(HERE, p + ".cpp")],
                           check=True)
        interpreters = [
            ("vyr", lambda p: [opts.vyr, "-f", os.path.join(HERE, p + ".vyr")]),
            ("py", lambda p: [compare.cpython(), os.path.join(HERE, p + ".py")]),
            ("c++", lambda p: [os.path.join(work, p)]),
        ]
        times = {(p, n): [] for p in opts.programs for n, _ in interpreters}
        peaks = {(p, n): 0 for p in opts.programs for n, _ in interpreters}
        for r in range(opts.runs):
            for p in opts.programs:
                k = r % len(interpreters)
                for name, cmd in interpreters[k:] + interpreters[:k]:
                    t, kb = compare.run_once(cmd(p), EXPECTED[p])
                    times[(p, name)].append(t)
                    peaks[(p, name)] = max(peaks[(p, name)], kb)
            print("round %d/%d done" % (r + 1, opts.runs), file=sys.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    med = statistics.median
    print("median user time over %d alternating runs" % opts.runs)
    print("%-10s %9s %9s %9s   %8s %8s   %s" % ("program", "vyr s", "py s", "c++ s", "vyr/py", "vyr/c++",
                                              "peak KB vyr/py/c++"))
    for p in opts.programs:
        v, y, c = med(times[(p, "vyr")]), med(times[(p, "py")]), med(times[(p, "c++")])
        print("%-10s %9.3f %9.3f %9.4f   %8.2f %8.1f   %d/%d/%d" % (
            p, v, y, c, v / y if y else float("inf"), v / c if c else float("inf"),
            peaks[(p, "vyr")], peaks[(p, "py")], peaks[(p, "c++")]))


if __name__ == "__main__":
    main()
