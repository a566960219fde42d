#!/usr/bin/env python3
"""Runs the geometric graph workloads of bench/geo/ side by side and prints
the median user time of each, the ratios of VYR's time to the others' and
the peak resident memory of each (the largest over the runs).

  delaunay  the Delaunay graph of 10^5 random points of the unit square,
            against the same triangulation by the qhull tool ("qhull d Fv"
            on 10^5 random planar points made by rbox, output discarded),
            the limit of any program calling the library; "points" is the
            VYR program that only builds the input, so that the difference
            is the graph itself.  No CPython peer: a Delaunay triangulation
            of 10^5 points in pure Python is not a fair loop.
  gas       one step of 10^5, then 2 x 10^5 particles on a torus with
            about 10 neighbours each (a geometric proximity collection
            built, then one transformation that moves every particle and
            places all of them again), against the same two placements
            written in CPython and as a C++ loop (g++ -O2); the time per
            particle should not grow when the particles double.

The runs alternate between the programs, each niced, and each run's last
line is checked (the tool's output is discarded, so it is not).

    python3 bench/geo/compare.py [--runs N] [--vyr PATH] [delaunay] [gas]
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


def run(cmd, expected):
    """User seconds and peak resident kilobytes of one niced run of cmd;
    its last line must be expected (unless None)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        proc = subprocess.run(["/usr/bin/time", "-v", "-o", report.name, "nice", "-n", "10"] + cmd,
                              stdin=subprocess.DEVNULL, capture_output=True)
        lines = [l.strip() for l in proc.stdout.decode(errors="replace").splitlines() if l.strip()]
        if proc.returncode != 0 or (expected is not None and (not lines or lines[-1] != expected)):
            sys.exit("%s: unexpected result (status %d)\n%s%s" % (" ".join(cmd), proc.returncode,
                                                                  proc.stdout.decode(errors="replace")[-400:],
                                                                  proc.stderr.decode(errors="replace")[-400:]))
        user, peak = 0.0, 0
        for line in report.read().splitlines():
            if "User time (seconds)" in line:
                user = float(line.rsplit(":", 1)[1])
            if "Maximum resident set size" in line:
                peak = int(line.rsplit(":", 1)[1])
        return user, peak


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=5, help="rounds (default 5)")
    ap.add_argument("--vyr", default=os.path.join(HERE, "..", "..", "build", "vyr"), help="the VYR binary")
    ap.add_argument("workloads", nargs="*", default=["delaunay", "gas"])
    opts = ap.parse_args()
    work = tempfile.mkdtemp(prefix="vyr-bench-geo-")
    try:
        rows = []  # (name, [(peer, cmd, expected)])
        if "delaunay" in opts.workloads:
            for tool in ("qhull", "rbox"):
                shutil.which(tool) or sys.exit("%s is needed (Debian package qhull-bin)" % tool)
            pts = os.path.join(work, "points.txt")
            with open(pts, "w") as f:
                subprocess.run(["rbox", "100000", "D2", "t1"], stdout=f, check=True)
            rows.append(("delaunay", [
                ("vyr", [opts.vyr, "-f", os.path.join(HERE, "delaunay.vyr")], "100000"),
                ("points", [opts.vyr, "-f", os.path.join(HERE, "points.vyr")], "100000"),
                ("qhull", ["sh", "-c", 'exec qhull d Fv TI "$1" TO /dev/null', "sh", pts], None),
            ]))
        if "gas" in opts.workloads:
            exe = os.path.join(work, "gas")
            subprocess.run(["g++", "-O2", "-std=c++20", "-o", exe, os.path.join(HERE, "gas.cpp")], check=True)
            for n, side, total in ((100000, 177, "980946"), (200000, 250, "2043760")):
                rows.append(("gas%d" % n, [
                    ("vyr", [opts.vyr, "-f", os.path.join(HERE, "gas%d.vyr" % n)], total),
                    ("py", [compare.cpython(), os.path.join(HERE, "gas.py"), str(n), str(side)], total),
                    ("c++", [exe, str(n), str(side)], total),
                ]))
        times = {(r, p): [] for r, peers in rows for p, _, _ in peers}
        peaks = {(r, p): 0 for r, peers in rows for p, _, _ in peers}
        for k in range(opts.runs):
            for r, peers in rows:
                s = k % len(peers)
                for p, cmd, expected in peers[s:] + peers[:s]:
                    t, kb = run(cmd, expected)
                    times[(r, p)].append(t)
                    peaks[(r, p)] = max(peaks[(r, p)], kb)
            print("round %d/%d done" % (k + 1, opts.runs), file=sys.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    med = statistics.median
    print("median user time over %d alternating niced runs; peak resident KB" % opts.runs)
    for r, peers in rows:
        v = med(times[(r, "vyr")])
        cells = []
        for p, _, _ in peers:
            t = med(times[(r, p)])
            ratio = "" if p == "vyr" else " (vyr/%s %.2f)" % (p, v / t if t else float("inf"))
            cells.append("%s %.3f s%s, %d KB" % (p, t, ratio, peaks[(r, p)]))
        print("%-10s %s" % (r, "; ".join(cells)))


if __name__ == "__main__":
    main()
