#!/usr/bin/env python3
"""Runs the collection programs of bench/collections/ under VYR and CPython,
side by side, and prints the median user time of each, the ratio of VYR's
time to CPython's, and the peak resident memory of each.

Every program exists twice, written the same way in both languages (plain
Python lists and loops where VYR uses its sequences and builtins).  The runs
alternate between the two interpreters, and each run's last line of output is
checked, as bench/compare.py does for the scalar programs, whose run_once
this uses.

    python3 bench/collections/compare.py [--runs N] [--vyr PATH] [PROGRAM ...]
"""

import argparse
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import compare  # noqa: E402  (bench/compare.py)

# Program name, the last line both interpreters print.
EXPECTED = {
    "seq_fold": "-364189984",
    "seq_map": "1000000",
    "seq_sort": "true",
    "set_member": "100000",
    "set_draws": "100000",
    "bag_draws": "true",
    "coll_fold": "667340",
    "gbf_news": "253384800",
    "achain_path": "1999999",
    "achain_boundary": "501000",
    "achain_product": "998001",
    "achain_front": "100000",
    "qmf_qmfify": "40401",
    "qmf_queries": "400000",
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
    interpreters = [
        ("vyr", lambda p: [opts.vyr, "-f", os.path.join(HERE, p + ".vyr")]),
        ("py", lambda p: [compare.cpython(), os.path.join(HERE, p + ".py")]),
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
    med = statistics.median
    print("median user time over %d alternating runs; peak resident memory (max over runs)" % opts.runs)
    print("%-10s %9s %9s %9s   %9s %9s" % ("program", "vyr s", "py s", "vyr/py", "vyr KB", "py KB"))
    for p in opts.programs:
        v, y = med(times[(p, "vyr")]), med(times[(p, "py")])
        print("%-10s %9.3f %9.3f %9.2f   %9d %9d" % (
            p, v, y, v / y if y else float("inf"), max(peaks[(p, "vyr")]), max(peaks[(p, "py")])))


if __name__ == "__main__":
    main()
