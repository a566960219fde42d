#!/usr/bin/env python3
"""Runs every benchmark of bench/ beside its peers and prints one table:
workload, VYR's time, the peer, the peer's time, and the ratio of the two.

The workloads and their peers:
- bench/programs (compare.py): four scalar programs, peers Lua 5.4 and
  CPython;
- bench/collections (collections/compare.py): collection builtins, peer
  CPython;
- bench/transform (transform/compare.py): transformations, peers CPython and
  hand-written C++ loops (g++ -O2);
- bench/dchain (dchain/compare.py): directed complexes built, queried and
  transformed, peers CPython and C++ loops;
- bench/geo (geo/compare.py): a Delaunay graph of 10^5 points, peer the
  qhull tool, and one step of a geoprox gas, peers CPython and C++ loops;
- bench/patch_grf (patch_grf/compare.py): a two-rule patch applied ten
  times to a labelled graph of 10^4 and 2 x 10^4 nodes, peers CPython and a
  hand-written C++ loop;
- bench/patch_qmf (patch_qmf/compare.py): a quasi-manifold patch splitting
  every square of a 50 x 50 and a 100 x 100 grid surface, peers CPython and
  a hand-written C++ loop;
- bench/graph_iso.py: the isomorphism test of two 2000-vertex digraphs, peer
  nauty's dreadnaut (the test's own time, not the whole run);
- two evaluator loops of the Google Benchmark program bench_eval (fib(27),
  a while loop of 10^7 turns), peers fib_27.py and loop_1e7.py.

Times are user seconds of the whole process (median over the rounds) unless
the workload says otherwise.  The rounds alternate: each round runs every
workload once under each of its interpreters, in an order that rotates from
round to round, so that a slow spell of a loaded machine is shared.  Every
run's output is checked, as the suite drivers do.  The driver runs itself
under nice so that it disturbs other work less; its figures are then those
of a machine shared with that work.

    python3 bench/run_all.py [--runs N] [--build DIR] [--only SUITE ...]

The Google Benchmark programs themselves (bench_*, every micro-benchmark)
run with `make gbench`.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compare  # noqa: E402  (bench/compare.py: run_once, cpython, ensure_lua)

SUITES = ("programs", "collections", "transform", "dchain", "geo", "patch_grf", "patch_qmf", "graph_iso", "eval")


def load(path, name):
    """The EXPECTED table of a suite driver, without running it."""
    return load_module(path, name).EXPECTED


class Workload:
    """One program run under VYR and its peers; times[name] lists seconds."""

    def __init__(self, name, expected, runners):
        self.name, self.expected, self.runners = name, expected, runners
        self.times = {n: [] for n, _ in runners}

    def round(self, r):
        k = r % len(self.runners)
        for name, run in self.runners[k:] + self.runners[:k]:
            self.times[name].append(run())


def process_runner(cmd, expected):
    return lambda: compare.run_once(cmd, expected)[0]


def suite_workloads(opts, work):
    vyr = os.path.join(opts.build, "vyr")
    out = []
    if "programs" in opts.only:
        progs = os.path.join(HERE, "programs")
        for p, exp in compare.EXPECTED.items():
            out.append(Workload("programs/" + p, exp, [
                ("VYR", process_runner([vyr, "-f", os.path.join(progs, p + ".vyr")], exp)),
                ("Lua 5.4", process_runner([compare.ensure_lua(), os.path.join(progs, p + ".lua")], exp)),
                ("CPython", process_runner([compare.cpython(), os.path.join(progs, p + ".py")], exp)),
            ]))
    if "collections" in opts.only:
        d = os.path.join(HERE, "collections")
        for p, exp in load(os.path.join(d, "compare.py"), "collections_compare").items():
            out.append(Workload("collections/" + p, exp, [
                ("VYR", process_runner([vyr, "-f", os.path.join(d, p + ".vyr")], exp)),
                ("CPython", process_runner([compare.cpython(), os.path.join(d, p + ".py")], exp)),
            ]))
    for suite in ("transform", "dchain"):
        if suite in opts.only:
            out += cpp_suite(suite, vyr, work)
    if "geo" in opts.only:
        out += geo_workloads(vyr, work)
    if "patch_grf" in opts.only:
        out += patch_grf_workloads(vyr, work)
    if "patch_qmf" in opts.only:
        out += patch_qmf_workloads(vyr, work)
    if "eval" in opts.only:
        bench_eval = os.path.join(opts.build, "bench", "bench_bench_eval")
        if os.access(bench_eval, os.X_OK):
            for bm, script, label in (("BM_Fib27", "fib_27.py", "fib(27)"),
                                      ("BM_WhileLoop1e7", "loop_1e7.py", "while 10^7")):
                out.append(Workload("eval/" + label + " (in-process)", None, [
                    ("VYR", lambda bm=bm: gbench_seconds(bench_eval, bm)),
                    ("CPython", lambda s=script: python_ms(os.path.join(HERE, s)) / 1000.0),
                ]))
        else:
            print("bench_eval not built (Google Benchmark missing): eval workloads left out", file=sys.stderr)
    return out


def cpp_suite(suite, vyr, work):
    """A suite whose programs exist in VYR, CPython and C++ (g++ -O2)."""
    d = os.path.join(HERE, suite)
    gxx = shutil.which("g++") or sys.exit("g++ is needed for the C++ loops")
    out = []
    for p, exp in load(os.path.join(d, "compare.py"), suite + "_compare").items():
        binary = os.path.join(work, suite + "_" + p)
        subprocess.run([gxx, "-O2", "-std=c++20", "-o", binary, os.path.join(d, p + ".cpp")], check=True)
        out.append(Workload(suite + "/" + p, exp, [
            ("VYR", process_runner([vyr, "-f", os.path.join(d, p + ".vyr")], exp)),
            ("CPython", process_runner([compare.cpython(), os.path.join(d, p + ".py")], exp)),
            ("C++ -O2", process_runner([binary], exp)),
        ]))
    return out


def geo_workloads(vyr, work):
    """bench/geo: a Delaunay graph of 10^5 points beside the qhull tool, and
    one step of a geoprox gas beside CPython and C++ (as geo/compare.py)."""
    d = os.path.join(HERE, "geo")
    out = []
    if shutil.which("qhull") and shutil.which("rbox"):
        pts = os.path.join(work, "points.txt")
        with open(pts, "w") as f:
            subprocess.run(["rbox", "100000", "D2", "t1"], stdout=f, check=True)
        qhull = ["sh", "-c", 'exec qhull d Fv TI "$1" TO /dev/null', "sh", pts]
        out.append(Workload("geo/delaunay", "100000", [
            ("VYR", process_runner([vyr, "-f", os.path.join(d, "delaunay.vyr")], "100000")),
            ("qhull tool", lambda: compare_geo().run(qhull, None)[0]),
        ]))
    else:
        print("qhull/rbox missing (Debian package qhull-bin): geo/delaunay left out", file=sys.stderr)
    exe = os.path.join(work, "gas")
    subprocess.run(["g++", "-O2", "-std=c++20", "-o", exe, os.path.join(d, "gas.cpp")], check=True)
    for n, side, total in ((100000, 177, "980946"), (200000, 250, "2043760")):
        out.append(Workload("geo/gas%d" % n, total, [
            ("VYR", process_runner([vyr, "-f", os.path.join(d, "gas%d.vyr" % n)], total)),
            ("CPython", process_runner([compare.cpython(), os.path.join(d, "gas.py"), str(n), str(side)], total)),
            ("C++ -O2", process_runner([exe, str(n), str(side)], total)),
        ]))
    return out


def patch_grf_workloads(vyr, work):
    """bench/patch_grf: the patch at both sizes (as patch_grf/compare.py)."""
    d = os.path.join(HERE, "patch_grf")
    pg = load_module(os.path.join(d, "compare.py"), "patch_grf_compare")
    exe = os.path.join(work, "patch_grf")
    subprocess.run(["g++", "-O2", "-std=c++20", "-o", exe, os.path.join(d, "patch.cpp")], check=True)
    out = []
    for n in pg.SIZES:
        exp = pg.EXPECTED[("patch", n)]
        out.append(Workload("patch_grf/n=%d" % n, exp, [
            ("VYR", process_runner([vyr, "-f", pg.vyr_script(work, n, pg.REPS)], exp)),
            ("CPython", process_runner([compare.cpython(), os.path.join(d, "patch.py"), str(n)], exp)),
            ("C++ -O2", process_runner([exe, str(n)], exp)),
        ]))
    return out


def patch_qmf_workloads(vyr, work):
    """bench/patch_qmf: the split of the smallest and largest grids (as
    patch_qmf/compare.py)."""
    d = os.path.join(HERE, "patch_qmf")
    pq = load_module(os.path.join(d, "compare.py"), "patch_qmf_compare")
    exe = os.path.join(work, "patch_qmf")
    subprocess.run(["g++", "-O2", "-std=c++20", "-o", exe, os.path.join(d, "split.cpp")], check=True)
    out = []
    for n in (pq.SIZES[0], pq.SIZES[-1]):
        exp = pq.EXPECTED[("split", n)]
        out.append(Workload("patch_qmf/%dx%d" % (n, n), exp, [
            ("VYR", process_runner([vyr, "-f", pq.vyr_script(work, "split", n)], exp)),
            ("CPython", process_runner([compare.cpython(), os.path.join(d, "split.py"), str(n)], exp)),
            ("C++ -O2", process_runner([exe, str(n)], exp)),
        ]))
    return out


def load_module(path, name):
    import importlib.util

    spec = importlib.util.spec_from_file_location(name, path)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


_geo = None


def compare_geo():
    """bench/geo/compare.py, whose run() measures a command without checking its output."""
    global _geo
    if _geo is None:
        import importlib.util

        spec = importlib.util.spec_from_file_location("geo_compare", os.path.join(HERE, "geo", "compare.py"))
        _geo = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(_geo)
    return _geo


def gbench_seconds(binary, name):
    """Real time per iteration of one Google Benchmark, in seconds."""
    proc = subprocess.run([binary, "--benchmark_filter=^%s$" % name, "--benchmark_format=json"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    for b in json.loads(proc.stdout)["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit("%s: %s" % (name, b.get("error_message")))
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        return b["cpu_time"] * scale
    sys.exit("%s: no result" % name)


def python_ms(script):
    out = subprocess.run([compare.cpython(), script], stdout=subprocess.PIPE, check=True).stdout.decode()
    m = re.search(r": ([0-9.]+) ms", out)
    if not m:
        sys.exit("%s: unexpected output %r" % (script, out))
    return float(m.group(1))


def graph_iso_rows(opts):
    """graph_iso.py alternates its own runs; its table gives the test times."""
    proc = subprocess.run([sys.executable, os.path.join(HERE, "graph_iso.py"), "--runs", str(opts.runs),
                           "--vyr", os.path.join(opts.build, "vyr")], stdout=subprocess.PIPE, check=True)
    own = {}
    for line in proc.stdout.decode().splitlines():
        m = re.match(r"\s+(.+?)\s+whole run\s+([0-9.]+) s\s+the test\s+([0-9.]+) s", line)
        if m:
            own[m.group(1)] = float(m.group(3))
    if "vyr" not in own:
        sys.exit("graph_iso.py: unexpected output\n" + proc.stdout.decode())
    return [("graph_iso (test only)", own["vyr"], peer, t) for peer, t in own.items() if peer != "vyr"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=5, help="rounds (default 5)")
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"), help="the build directory")
    ap.add_argument("--only", nargs="*", default=list(SUITES), choices=SUITES, help="suites to run (default all)")
    opts = ap.parse_args()
    if not os.access(os.path.join(opts.build, "vyr"), os.X_OK):
        sys.exit("%s/vyr: no VYR binary (run `make build` first)" % opts.build)
    os.nice(10)
    work = tempfile.mkdtemp(prefix="vyr-bench-all-")
    try:
        workloads = suite_workloads(opts, work)
        for r in range(opts.runs):
            for w in workloads:
                w.round(r)
            print("round %d/%d done" % (r + 1, opts.runs), file=sys.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    rows = []
    for w in workloads:
        v = statistics.median(w.times["VYR"])
        for peer, _ in w.runners[1:]:
            rows.append((w.name, v, peer, statistics.median(w.times[peer])))
    if "graph_iso" in opts.only:
        rows += graph_iso_rows(opts)
    print("median seconds over %d alternating rounds (user time of the process unless marked)" % opts.runs)
    print("%-28s %10s  %-18s %10s %9s" % ("workload", "VYR s", "peer", "peer s", "VYR/peer"))
    for name, v, peer, p in rows:
        # A peer whose own timer reads 0 has no meaningful ratio.
        ratio = "%9.2f" % (v / p) if p > 0 else "%9s" % "-"
        print("%-28s %10.4f  %-18s %10.4f %s" % (name, v, peer, p, ratio))


if __name__ == "__main__":
    main()
