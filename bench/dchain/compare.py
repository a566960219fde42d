#!/usr/bin/env python3
"""Runs the directed-chain programs of bench/dchain/ under VYR, CPython and
as hand-written C++ loops, side by side, niced, and prints the median user
time and the peak resident memory of each, per cell of the complex
(100001 cells: a path of 50000 edges), with the ratios of VYR's time to
the others'.

Every program exists three times, doing the same work: build makes the
complex edge by edge; queries asks every cell for its star, closure, rstar
and rclosure; transform applies a two-position rule ten times over a chain
holding every cell.  The VYR programs use dcells and dchains, the CPython
ones a dict of records with sets, the C++ ones vectors (compiled here with
g++ -O2).  Times and memory include building the complex (build alone
shows its share).  The runs alternate, and each run's last line of output
is checked, as bench/compare.py does.

    python3 bench/dchain/compare.py [--runs N] [--vyr PATH] [PROGRAM ...]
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

CELLS = 100001
# Program name, the last line the three print.
EXPECTED = {
    "build": "100000",
    "queries": "600004",
    "transform": "350001",
}
NICE = ["nice", "-n", "10"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=5, help="rounds (default 5)")
    ap.add_argument("--vyr", default=os.path.join(HERE, "..", "..", "build", "vyr"), help="the VYR binary")
    ap.add_argument("programs", nargs="*", default=list(EXPECTED), help="programs to run (default all)")
    opts = ap.parse_args()
    for p in opts.programs:
        if p not in EXPECTED:
            sys.exit("unknown program %s (one of %s)" % (p, ", ".join(EXPECTED)))
    if not os.access(opts.vyr, os.X_OK):
        sys.exit("%s: no VYR binary (run `make build` first)" % opts.vyr)
    gxx = shutil.which("g++") or sys.exit("g++ is needed for the C++ loops")
    work = tempfile.mkdtemp(prefix="vyr-bench-")
    try:
        for p in opts.programs:
            subprocess.run([gxx, "-O2", "-std=c++20", "-o", os.path.join(work, p), os.path.join(HERE, p + ".cpp")],
                           check=True)
        interpreters = [
            ("vyr", lambda p: NICE + [opts.vyr, "-f", os.path.join(HERE, p + ".vyr")]),
            ("py", lambda p: NICE + [compare.cpython(), os.path.join(HERE, p + ".py")]),
            ("c++", lambda p: NICE + [os.path.join(work, p)]),
        ]
        times = {(p, n): [] for p in opts.programs for n, _ in interpreters}
        peaks = {(p, n): [] for p in opts.programs for n, _ in interpreters}
        for r in range(opts.runs):
            for p in opts.programs:
                k = r % len(interpreters)
                for name, cmd in interpreters[k:] + interpreters[:k]:
                    t, m = compare.run_once(cmd(p), EXPECTED[p])
                    times[(p, name)].append(t)
                    peaks[(p, name)].append(m)
            print("round %d/%d done" % (r + 1, opts.runs), file=sys.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    med = statistics.median
    print("median user time over %d alternating runs and peak resident memory (max over runs), per cell of a"
          " complex of %d cells" % (opts.runs, CELLS))
    print("%-10s %9s %9s %9s   %8s %8s   %8s %8s %8s" % (
        "program", "vyr us", "py us", "c++ us", "vyr/py", "vyr/c++", "vyr B", "py B", "c++ B"))
    for p in opts.programs:
        v, y, c = (med(times[(p, n)]) for n in ("vyr", "py", "c++"))
        mv, my, mc = (max(peaks[(p, n)]) * 1024.0 / CELLS for n in ("vyr", "py", "c++"))
        print("%-10s %9.2f %9.2f %9.3f   %8.2f %8.1f   %8.0f %8.0f %8.0f" % (
            p, v * 1e6 / CELLS, y * 1e6 / CELLS, c * 1e6 / CELLS, v / y if y else float("inf"),
            v / c if c else float("inf"), mv, my, mc))


if __name__ == "__main__":
    main()
