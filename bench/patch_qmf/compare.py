#!/usr/bin/env python3
"""Runs the quasi-manifold patch of bench/patch_qmf/ under VYR, CPython and
as a hand-written C++ loop, side by side, niced, on grids of 50 x 50,
71 x 71 (about twice the cells) and 100 x 100 squares, and prints the
median user time and the peak resident memory of each, with the time per
match of the patch alone.

Every program exists three times, doing the same work (split.vyr,
split.py, split.cpp compiled here with g++ -O2): build the grid surface
and a quasi-manifold holding all its cells, then split every square in
four triangles (n x n matches, one patch application).  The VYR and
CPython programs take the same road (matching, right-hand side from the
square's edges and corners, a table of cells per instance, chains, darts
sewn pairwise and across instances); the C++ loop makes and sews each
square's 24 darts by hand.  Each also runs without the patch ("build"),
and the difference is the patch's share; per match = that share / n^2.
The runs alternate, and each run's last line of output is checked, as
bench/compare.py does.

    python3 bench/patch_qmf/compare.py [--runs N] [--vyr PATH]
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

SIZES = (50, 71, 100)
NICE = ["nice", "-n", "10"]
VARIANTS = ("build", "split")


def cells(n, split):
    """The cells of the grid's quasi-manifold, or of the split one."""
    vertices, edges, squares = (n + 1) ** 2, 2 * n * (n + 1), n * n
    if split:
        return vertices + squares + edges + 4 * squares + 4 * squares + 1
    return vertices + edges + squares + 1


# (variant, n) -> the last line the three print.
EXPECTED = {(v, n): str(cells(n, v == "split")) for v in VARIANTS for n in SIZES}


def vyr_script(work, variant, n):
    """split.vyr with its n and apply lines set."""
    path = os.path.join(work, "split_%s_%d.vyr" % (variant, n))
    with open(os.path.join(HERE, "split.vyr")) as f:
        text = f.read()
    text = text.replace("n := 50;;", "n := %d;;" % n, 1)
    text = text.replace("apply := true;;", "apply := %s;;" % ("true" if variant == "split" else "false"), 1)
    with open(path, "w") as f:
        f.write(text)
    return path


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=5, help="rounds (default 5)")
    ap.add_argument("--vyr", default=os.path.join(HERE, "..", "..", "build", "vyr"), help="the VYR binary")
    opts = ap.parse_args()
    if not os.access(opts.vyr, os.X_OK):
        sys.exit("%s: no VYR binary (run `make build` first)" % opts.vyr)
    gxx = shutil.which("g++") or sys.exit("g++ is needed for the C++ loop")
    work = tempfile.mkdtemp(prefix="vyr-bench-")
    try:
        cxx = os.path.join(work, "split")
        subprocess.run([gxx, "-O2", "-std=c++20", "-o", cxx, os.path.join(HERE, "split.cpp")], check=True)
        scripts = {(v, n): vyr_script(work, v, n) for v in VARIANTS for n in SIZES}
        interpreters = [
            ("vyr", lambda v, n: NICE + [opts.vyr, "-f", scripts[(v, n)]]),
            ("py", lambda v, n: NICE + [compare.cpython(), os.path.join(HERE, "split.py"), str(n), v]),
            ("c++", lambda v, n: NICE + [cxx, str(n), v]),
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
    print("patch alone (split - build), per match (n^2 matches)")
    print("%-14s %9s %9s %9s" % ("n", "vyr us", "py us", "c++ us"))
    per = {}
    for n in SIZES:
        row = []
        for i in names:
            share = med(times[(("split", n), i)]) - med(times[(("build", n), i)])
            per[(n, i)] = share / (n * n) * 1e6
            row.append(per[(n, i)])
        print("%-14d %9.3f %9.3f %9.3f" % (n, *row))
    for big in SIZES[1:]:
        print("%-14s %9.2f %9.2f %9.2f" % ("ratio %d / %d" % (big, SIZES[0]), *(
            per[(big, i)] / per[(SIZES[0], i)] if per[(SIZES[0], i)] else float("inf") for i in names)))


if __name__ == "__main__":
    main()
