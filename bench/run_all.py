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

- literal: a generated sequence literal of 10^6 elements, an array literal
  and a run of "::" as long, each beside the same list literal in CPython
  (compiled and run).

Times are user seconds of the whole process (median over the rounds) unless
the workload says otherwise; peak memory is the largest resident set of the
process over the rounds (/usr/bin/time).  The rounds alternate: each round runs every
workload once under each of its interpreters, in an order that rotates from
round to round, so that a slow spell of a loaded machine is shared.  Every
run's output is checked, as the suite drivers do.  The driver runs itself
under nice so that it disturbs other work less; its figures are then those
of a machine shared with that work.

After the table come the goals, each as its ratio beside its peer and
marked met or not: every transformation, patch and collection workload at
or below half CPython's time, the Game of Life at or below 15 times the C++
loop, peak memory at most 1.5 times CPython's, the scalar programs at or
below Lua 5.4, start-up (the wall time of running an empty file) under
10 ms, the literal of 10^6 elements under a second.  Then the scaling
table: the time per unit of work as the input grows 100 times (sets of
10^4 to 10^6 elements, the Game of Life on 64^2 to 512^2 cells, directed
chains of 10^4 to 10^6 cells, sequence literals of 10^4 to 10^6 elements,
nests of 10^2 to 10^4 lets),
beside CPython and the C++ loop written the same way; each interpreter's
start-up is left out, and each size repeats its work so that every size
does about as much in all, well above the resolution of the timer.

    python3 bench/run_all.py [--runs N] [--build DIR] [--only SUITE ...]

The Google Benchmark programs themselves (bench_*, every micro-benchmark)
run with `make gbench`.
"""

import argparse
import json
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compare  # noqa: E402  (bench/compare.py: run_once, cpython, ensure_lua)

SUITES = ("programs", "collections", "transform", "dchain", "geo", "patch_grf", "patch_qmf", "graph_iso", "eval",
          "literal", "startup", "scaling")
FAMILIES = ("sets", "life", "dchain", "literal", "lets")


def load(path, name):
    """The EXPECTED table of a suite driver, without running it."""
    return load_module(path, name).EXPECTED


class Workload:
    """One program run under VYR and its peers; times[name] lists seconds,
    peaks[name] is the largest resident set in KB (0 when not measured)."""

    def __init__(self, name, expected, runners):
        self.name, self.expected, self.runners = name, expected, runners
        self.times = {n: [] for n, _ in runners}
        self.peaks = {n: 0 for n, _ in runners}

    def round(self, r):
        k = r % len(self.runners)
        for name, run in self.runners[k:] + self.runners[:k]:
            t = run()
            t, kb = t if isinstance(t, tuple) else (t, 0)
            self.times[name].append(t)
            self.peaks[name] = max(self.peaks[name], kb)


def process_runner(cmd, expected):
    """User seconds and peak KB of one checked run."""
    return lambda: compare.run_once(cmd, expected)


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
    if "literal" in opts.only:
        n = LITERAL_GOAL
        cmd = [vyr, "-f", literal_script(work, "vyr", n)]
        # A literal the interpreter refuses is a goal not met, not a stop.
        first = run_checked(cmd)
        if isinstance(first, str):
            LITERAL_FAILURE.append(first)
        else:
            out.append(Workload("literal/seq 10^6", str(n), [
                ("VYR", process_runner(cmd, str(n))),
                ("CPython", process_runner([compare.cpython(), literal_script(work, "py", n)], str(n))),
            ]))
        for form in ("array", "cons"):
            cmd = [vyr, "-f", literal_script(work, "vyr", n, form=form)]
            if not isinstance(run_checked(cmd), str):
                out.append(Workload("literal/%s 10^6" % form, str(n), [
                    ("VYR", process_runner(cmd, str(n))),
                    ("CPython", process_runner([compare.cpython(), literal_script(work, "py", n)], str(n))),
                ]))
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


LITERAL_GOAL = 10 ** 6
LITERAL_FAILURE = []  # why VYR could not run the literal, if it could not


def literal_script(work, lang, n, rounds=1, form="seq"):
    """A sequence literal of n ints (or an array literal, or a run of "::"),
    its size printed (VYR), or the same list literal in CPython; with
    rounds, that many literals one after the other."""
    path = os.path.join(work, "literal_%s_%d_%d.%s" % (form, n, rounds, lang))
    if not os.path.exists(path):
        ints = [str(i) for i in range(n)]
        vyr = {"seq": "(%s)" % ", ".join(ints), "array": "[| %s |]" % ", ".join(ints),
               "cons": "%s :: seq:()" % " :: ".join(ints)}[form]
        with open(path, "w") as f:
            for _ in range(rounds):
                if lang == "vyr":
                    f.write("n := size(%s) ;;\n" % vyr)
                else:
                    f.write("x = [%s]\n" % ", ".join(ints))
            f.write("n ;;\n" if lang == "vyr" else "print(len(x))\n")
    return path


def lets_script(work, lang, n, rounds):
    """rounds nests of n lets, each let's value the last one's plus 1, the
    last value printed (VYR), or as many functions of n assignments in
    CPython, each defined and called."""
    path = os.path.join(work, "lets_%d_%d.%s" % (n, rounds, lang))
    if not os.path.exists(path):
        if lang == "vyr":
            nest = "let y0 = 1 in " + " ".join("let y%d = y%d + 1 in" % (i, i - 1) for i in range(1, n))
            text = "r := %s y%d ;;\n" % (nest, n - 1)
            last = "r ;;\n"
        else:
            body = "".join("    y%d = y%d + 1\n" % (i, i - 1) for i in range(1, n))
            text = "def f():\n    y0 = 1\n%s    return y%d\nr = f()\n" % (body, n - 1)
            last = "print(r)\n"
        with open(path, "w") as f:
            f.write(text * rounds + last)
    return path


# ---------------------------------------------------------------- goals


def suite_of(name):
    return name.split("/", 1)[0]


# The suites whose workloads are transformations, patches or collections.
HALF_CPYTHON = ("collections", "transform", "dchain", "geo", "patch_grf", "patch_qmf")


def verdict(ratio, goal):
    if ratio is None:
        return "-"
    return "met" if ratio <= goal else "NOT MET"


def goal_rows(workloads, startup_ms, literal):
    """(goal, workload, VYR, peer, peer's, ratio, target, verdict) rows."""
    med = statistics.median
    rows = []

    def ratio(a, b):
        return a / b if b > 0 else None

    for w in workloads:
        v = med(w.times["VYR"])
        peers = dict((n, med(w.times[n])) for n, _ in w.runners[1:])
        if suite_of(w.name) in HALF_CPYTHON and "CPython" in peers:
            rows.append(("time <= 0.5x CPython", w.name, "%.3f s" % v, "CPython", "%.3f s" % peers["CPython"],
                         ratio(v, peers["CPython"]), 0.5))
        if w.name == "transform/life" and "C++ -O2" in peers:
            rows.append(("Life <= 15x C++", w.name, "%.3f s" % v, "C++ -O2", "%.4f s" % peers["C++ -O2"],
                         ratio(v, peers["C++ -O2"]), 15.0))
        if suite_of(w.name) == "programs" and "Lua 5.4" in peers:
            rows.append(("scalar <= Lua 5.4", w.name, "%.3f s" % v, "Lua 5.4", "%.3f s" % peers["Lua 5.4"],
                         ratio(v, peers["Lua 5.4"]), 1.0))
    for w in workloads:
        if "CPython" in w.peaks and w.peaks["VYR"] and w.peaks["CPython"]:
            rows.append(("peak memory <= 1.5x CPython", w.name, "%.1f MB" % (w.peaks["VYR"] / 1024), "CPython",
                         "%.1f MB" % (w.peaks["CPython"] / 1024), w.peaks["VYR"] / w.peaks["CPython"], 1.5))
    if startup_ms is not None:
        rows.append(("start-up < 10 ms", "empty file (wall)", "%.1f ms" % startup_ms, "the goal", "10 ms",
                     startup_ms / 10.0, 1.0))
    if literal is not None:
        rows.append(("literal 10^6 < 1 s", literal.name, "%.3f s" % med(literal.times["VYR"]), "the goal", "1 s",
                     med(literal.times["VYR"]), 1.0))
    out = [r + (verdict(r[5], r[6]),) for r in rows]
    for why in LITERAL_FAILURE:
        out.append(("literal 10^6 < 1 s", "literal/seq 10^6", "fails", "the goal", "1 s", None, 1.0,
                    "NOT MET (%s)" % why))
    return out


def print_goals(rows):
    print()
    print("goals (each ratio VYR/peer against its target)")
    print("%-28s %-26s %10s  %-9s %10s %8s %7s  %s" % ("goal", "workload", "VYR", "peer", "peer's", "ratio",
                                                       "target", "verdict"))
    for goal, name, v, peer, p, ratio, target, verd in rows:
        r = "%8.2f" % ratio if ratio is not None else "%8s" % "-"
        print("%-28s %-26s %10s  %-9s %10s %s %7.2f  %s" % (goal, name, v, peer, p, r, target, verd))
    met = sum(1 for r in rows if r[7] == "met")
    print("%d of %d goals met" % (met, len(rows)))


def startup_ms(vyr, work, rounds):
    """Median wall time of running an empty file, in milliseconds."""
    empty = os.path.join(work, "empty.vyr")
    with open(empty, "w") as f:
        f.write("\n")
    times = []
    for _ in range(rounds):
        t0 = time.perf_counter()
        subprocess.run([vyr, "-f", empty], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - t0)
    return statistics.median(times) * 1000


# -------------------------------------------------------------- scaling

# Each family: its unit of work, and for each size the programs of VYR,
# CPython and C++ and the units they do.  The three print the same last
# line, which is checked against VYR's.


def scaling_families(vyr, work):
    gxx = shutil.which("g++") or sys.exit("g++ is needed for the C++ loops")

    def cpp(src, name):
        exe = os.path.join(work, "scale_" + name)
        if not os.path.exists(exe):
            subprocess.run([gxx, "-O2", "-std=c++20", "-o", exe, src], check=True)
        return exe

    def from_template(src, name, pairs):
        path = os.path.join(work, name)
        with open(src) as f:
            text = f.read()
        for old, new in pairs:
            if old not in text:
                sys.exit("%s: %r not found" % (src, old))
            text = text.replace(old, new)
        with open(path, "w") as f:
            f.write(text)
        return path

    py = compare.cpython()
    fams = []
    # Sets: n scrambled keys (x * 997 mod a prime above n) inserted, then
    # looked up, in as many rounds as make 10^7 keys at every size (a run of
    # 10^6 keys lasts a tenth of a second, too short to stand above the
    # machine's noise); the unit is one key (an insertion and a lookup).
    src = os.path.join(HERE, "collections", "set_member")
    exe = cpp(src + ".cpp", "set_member")
    sizes = []
    for n, p in ((10 ** 4, 10007), (10 ** 5, 100003), (10 ** 6, 1000003)):
        rounds = 10 ** 7 // n
        v = from_template(src + ".vyr", "set_%d.vyr" % n,
                          [("x * 7919 % 100003", "x * 997 %% %d" % p), ("iota(100000", "iota(%d" % n),
                           ("n := members(", "for r = 1 to %d do n := members(" % rounds)])
        args = [str(n), str(p), "997", str(rounds)]
        sizes.append(("%d x %d" % (n, rounds), n * rounds,
                      [("VYR", [vyr, "-f", v]), ("CPython", [py, src + ".py"] + args), ("C++ -O2", [exe] + args)]))
    fams.append(("sets", "key", sizes))
    # The Game of Life, as many generations as make 512^2 x 10 cell
    # generations at every side; the unit is one cell's generation.
    src = os.path.join(HERE, "transform", "life")
    exe = cpp(src + ".cpp", "life")
    sizes = []
    for n in (64, 128, 256, 512):
        g = 10 * (512 // n) ** 2
        v = from_template(src + ".vyr", "life_%d.vyr" % n,
                          [("256 N = 0, 256 E = 0", "%d N = 0, %d E = 0" % (n, n)), ("iota(256", "iota(%d" % n),
                           ("Life[100]", "Life[%d]" % g)])
        args = [str(n), str(g)]
        sizes.append(("%d^2 x %d" % (n, g), n * n * g, [("VYR", [vyr, "-f", v]),
                                                        ("CPython", [py, src + ".py"] + args),
                                                        ("C++ -O2", [exe] + args)]))
    fams.append(("life", "cell-generation", sizes))
    # Directed chains: the path of e edges (2e + 1 cells), two applications
    # of the pairing transformation; the unit is one cell's application.
    d = os.path.join(HERE, "dchain")
    exe = cpp(os.path.join(d, "transform.cpp"), "dchain_transform")
    sizes = []
    for cells in (10 ** 4, 10 ** 5, 10 ** 6):
        e = cells // 2
        v = from_template(os.path.join(d, "transform.vyr"), "dchain_%d.vyr" % cells,
                          [("iota(50000", "iota(%d" % e), ("Pair[10]", "Pair[2]")])
        args = [str(e), "2"]
        sizes.append(("%d" % cells, (2 * e + 1) * 2,
                      [("VYR", [vyr, "-f", v]), ("CPython", [py, os.path.join(d, "transform.py")] + args),
                       ("C++ -O2", [exe] + args)]))
    fams.append(("dchain", "cell-application", sizes))
    # Sequence literals, as many one after the other as make 10^6 elements
    # at every size; the unit is one element.
    sizes = []
    for n in (10 ** 4, 10 ** 5, 10 ** 6):
        rounds = 10 ** 6 // n
        sizes.append(("%d x %d" % (n, rounds), n * rounds,
                      [("VYR", [vyr, "-f", literal_script(work, "vyr", n, rounds)]),
                       ("CPython", [py, literal_script(work, "py", n, rounds)])]))
    fams.append(("literal", "element", sizes))
    # Nests of lets, as many one after the other as make 5 x 10^4 lets at
    # every size; the unit is one let, read, translated and run.
    sizes = []
    for n in (10 ** 2, 10 ** 3, 10 ** 4):
        rounds = 5 * 10 ** 4 // n
        sizes.append(("%d x %d" % (n, rounds), n * rounds,
                      [("VYR", [vyr, "-f", lets_script(work, "vyr", n, rounds)]),
                       ("CPython", [py, lets_script(work, "py", n, rounds)])]))
    fams.append(("lets", "let", sizes))
    return fams


def run_checked(cmd):
    """(user seconds, peak KB, last line) of one run, or the failure text."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        proc = subprocess.Popen(["/usr/bin/time", "-v", "-o", report.name] + cmd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = proc.communicate()
        lines = [l.strip() for l in out.decode(errors="replace").splitlines() if l.strip()]
        errs = [l.strip() for l in err.decode(errors="replace").splitlines() if l.strip()]
        if proc.returncode != 0 or not lines:
            return "status %d: %s" % (proc.returncode, (errs or lines or [""])[-1][:60])
        every = lines + errs
        bad = [i for i, l in enumerate(every) if l.startswith("Error")]
        if bad:
            i = bad[0]
            # "Error:" alone is followed by the message.
            return (every[i + 1] if every[i] == "Error:" and i + 1 < len(every) else every[i])[:70]
        peak = 0
        for line in report.read().splitlines():
            if "Maximum resident set size" in line:
                peak = int(line.rsplit(":", 1)[1])
        return proc.returncode, peak, lines[-1]


def children_user():
    """User seconds of the waited-for children so far, to the microsecond:
    os.times counts clock ticks, a hundredth of a second, which is a tenth
    of a 10^6-key run of the sets family."""
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime


def empty_run_seconds(cmd, runs=5):
    """Median user time of a run that does nothing: the start-up that every
    size pays once, left out of its time per unit."""
    times = []
    for _ in range(runs):
        t0 = children_user()
        subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        times.append(children_user() - t0)
    return statistics.median(times)


def run_scaling(vyr, work, runs, families=None):
    """Rows (family, unit, size label, units, {interpreter: median s less
    the start-up, or the failure})."""
    empty_vyr = os.path.join(work, "empty.vyr")
    empty_py = os.path.join(work, "empty.py")
    for path in (empty_vyr, empty_py):
        with open(path, "w") as f:
            f.write("\n")
    startup = {"VYR": empty_run_seconds([vyr, "-f", empty_vyr]),
               "CPython": empty_run_seconds([compare.cpython(), empty_py]), "C++ -O2": 0.0}
    rows = []
    for fam, unit, sizes in scaling_families(vyr, work):
        if families is not None and fam not in families:
            continue
        for label, units, cmds in sizes:
            got = {n: [] for n, _ in cmds}
            failed = {}
            last = {}
            for r in range(runs):
                k = r % len(cmds)
                for name, cmd in cmds[k:] + cmds[:k]:
                    if name in failed:
                        continue
                    t0 = children_user()
                    res = run_checked(cmd)
                    t1 = children_user()
                    if isinstance(res, str):
                        failed[name] = res
                        continue
                    got[name].append(t1 - t0)
                    last[name] = res[2]
            for name, line in last.items():
                if name != "VYR" and "VYR" in last and line != last["VYR"]:
                    failed[name] = "prints %s, VYR %s" % (line, last["VYR"])
            res = {n: failed.get(n) or max(0.0, statistics.median(got[n]) - startup[n]) for n, _ in cmds}
            rows.append((fam, unit, label, units, res))
            print("scaling %s %s done" % (fam, label), file=sys.stderr)
    return rows


def print_scaling(rows):
    print()
    print("scaling: time per unit of work in microseconds: the median user time over the rounds, less the")
    print("interpreter's start-up (an empty program's), over the units of work")
    names = ("VYR", "CPython", "C++ -O2")
    print("%-8s %-18s %10s %12s  %10s %10s %10s %9s" % ("family", "unit", "size", "units", "VYR us", "CPython us",
                                                        "C++ us", "VYR/py"))
    first = {}
    for fam, unit, label, units, res in rows:
        cells = []
        for n in names:
            x = res.get(n)
            cells.append("%10s" % "-" if x is None else ("%10s" % "fails" if isinstance(x, str) else
                                                            "%10.4f" % (x / units * 1e6)))
        v, p = res.get("VYR"), res.get("CPython")
        ratio = "%9.2f" % (v / p) if isinstance(v, float) and isinstance(p, float) and p > 0 else "%9s" % "-"
        print("%-8s %-18s %10s %12d  %s %s" % (fam, unit, label, units, " ".join(cells), ratio))
        if isinstance(v, float):
            first.setdefault(fam, v / units)
            growth = (v / units) / first[fam]
            print("%-8s %-18s %10s %12s  VYR per unit %.2fx the smallest size's" % ("", "", "", "", growth))
    for fam, unit, label, units, res in rows:
        for n, x in res.items():
            if isinstance(x, str):
                print("  %s %s under %s: %s" % (fam, label, n, x))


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
    ap.add_argument("--families", nargs="*", default=list(FAMILIES), choices=FAMILIES,
                    help="families of the scaling table (default all)")
    opts = ap.parse_args()
    if not os.access(os.path.join(opts.build, "vyr"), os.X_OK):
        sys.exit("%s/vyr: no VYR binary (run `make build` first)" % opts.build)
    os.nice(10)
    vyr = os.path.join(opts.build, "vyr")
    load = os.getloadavg()
    work = tempfile.mkdtemp(prefix="vyr-bench-all-")
    startup = None
    scaling = []
    try:
        workloads = suite_workloads(opts, work)
        for r in range(opts.runs):
            for w in workloads:
                w.round(r)
            print("round %d/%d done" % (r + 1, opts.runs), file=sys.stderr)
        if "startup" in opts.only:
            startup = startup_ms(vyr, work, 10 * opts.runs)
        if "scaling" in opts.only:
            scaling = run_scaling(vyr, work, opts.runs, opts.families)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    rows = []
    for w in workloads:
        v = statistics.median(w.times["VYR"])
        for peer, _ in w.runners[1:]:
            rows.append((w.name, v, peer, statistics.median(w.times[peer]), w.peaks["VYR"], w.peaks[peer]))
    if "graph_iso" in opts.only:
        rows += [r + (0, 0) for r in graph_iso_rows(opts)]
    print("median seconds over %d alternating rounds (user time of the process unless marked); peak resident"
          % opts.runs)
    print("memory, the largest over the rounds; load average %.1f %.1f %.1f on %d processors at the start"
          % (load + (os.cpu_count(),)))
    print("%-28s %10s  %-18s %10s %9s %9s %9s %7s" % ("workload", "VYR s", "peer", "peer s", "VYR/peer", "VYR MB",
                                                      "peer MB", "mem"))
    for name, v, peer, p, vk, pk in rows:
        # A peer whose own timer reads 0 has no meaningful ratio.
        ratio = "%9.2f" % (v / p) if p > 0 else "%9s" % "-"
        mem = ("%9.1f %9.1f %7.2f" % (vk / 1024, pk / 1024, vk / pk)) if vk and pk else "%9s %9s %7s" % ("-", "-", "-")
        print("%-28s %10.4f  %-18s %10.4f %s %s" % (name, v, peer, p, ratio, mem))
    literal = next((w for w in workloads if w.name.startswith("literal/")), None)
    print_goals(goal_rows(workloads, startup, literal))
    if scaling:
        print_scaling(scaling)


if __name__ == "__main__":
    main()
