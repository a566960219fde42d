#!/usr/bin/env python3
"""The isomorphism test of two random relabellings of a digraph of 2000
vertices and 10^4 arcs, through the interpreter and through nauty's own
command-line tool, dreadnaut, in its dense and sparse modes (the limit to
compare against).

Both see the same pair of graphs.  The interpreter builds them from graph
literals and times the one call of 'isomorphism with 'time; dreadnaut
reads each graph, computes its canonical form (the adjacency invariant, as
the interpreter's call uses) and compares the two.  For each: the median
wall time of the whole run, the test's own time (the interpreter's 'time,
dreadnaut's "cpu time" lines summed), and the peak resident memory
(/usr/bin/time).

    python3 bench/graph_iso.py [--runs N] [--vyr PATH] [--n N] [--arcs M]
"""

import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def graphs(n, arcs, seed):
    r = random.Random(seed)
    edges = [(r.randrange(n), r.randrange(n)) for _ in range(arcs)]

    def relabelled():
        p = list(range(n))
        r.shuffle(p)
        rows = [[] for _ in range(n)]
        for a, b in edges:
            rows[p[a]].append(p[b])
        return rows

    return relabelled(), relabelled()


def dreadnaut_input(mode, n, g1, g2):
    def graph(rows):
        return "\n".join("%d: %s;" % (v, " ".join(map(str, row))) for v, row in enumerate(rows) if row) + "."

    return ("%sn=%d $=0 +d *=13 k=0 99 -a -m\ng\n%s\nc x @\ng\n%s\nx #\nq\n" % (mode, n, graph(g1), graph(g2)))


def vyr_input(g1, g2):
    def literal(rows):
        nodes = []
        for v, row in enumerate(rows):
            node = "v%d := 0" % v
            if row:
                node += " :> " + ", ".join("v%d" % w for w in row)
            nodes.append(node)
        return "[ " + " ; ".join(nodes) + " ]"

    return ("g1 := %s;;\ng2 := %s;;\nt0 := time(0);;\nr := isomorphism(g1, g2);;\n"
            "\"stdout\" << \"result \" << r << \" seconds \" << (time(0) - t0) << \"\\n\";;\n"
            % (literal(g1), literal(g2)))


def run(cmd, stdin_path):
    with open(stdin_path, "rb") as f:
        p = subprocess.run(["/usr/bin/time", "-f", "TIME %e %M"] + cmd, stdin=f, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, env=dict(os.environ, VYR_SEED="1"))
    err = p.stderr.decode("latin-1")
    m = re.search(r"TIME ([0-9.]+) ([0-9]+)", err)
    return p.stdout.decode("latin-1"), float(m.group(1)), int(m.group(2)) / 1024.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--vyr", default=os.path.join(HERE, "..", "build", "vyr"))
    ap.add_argument("--n", type=int, default=2000)
    ap.add_argument("--arcs", type=int, default=10000)
    ap.add_argument("--seed", type=int, default=2000)
    a = ap.parse_args()
    g1, g2 = graphs(a.n, a.arcs, a.seed)
    work = tempfile.mkdtemp(prefix="vyr-graph-iso-")
    inputs = {}
    for name, mode in (("dreadnaut dense", ""), ("dreadnaut sparse", "As ")):
        path = os.path.join(work, name.replace(" ", "_") + ".dre")
        with open(path, "w") as f:
            f.write(dreadnaut_input(mode, a.n, g1, g2))
        inputs[name] = (["dreadnaut"], path)
    path = os.path.join(work, "iso.vyr")
    with open(path, "w") as f:
        f.write(vyr_input(g1, g2))
    # -gui: the line editor is for terminals.
    inputs["vyr"] = ([a.vyr, "-gui"], path)

    results = {name: [] for name in inputs}
    for k in range(a.runs):
        names = list(inputs)
        names = names[k % len(names):] + names[:k % len(names)]
        for name in names:
            cmd, path = inputs[name]
            out, wall, mb = run(cmd, path)
            if name == "vyr":
                m = re.search(r"result (\w+) seconds ([0-9.e-]+)", out)
                if not m or m.group(1) != "true":
                    sys.exit("vyr: wrong answer:\n" + out[-500:])
                own = float(m.group(2))
            else:
                if "h and h' are identical" not in out:
                    sys.exit(name + ": wrong answer:\n" + out[-500:])
                own = sum(float(t) for t in re.findall(r"cpu time = ([0-9.]+) seconds", out))
            results[name].append((wall, own, mb))
    print("isomorphism of two relabellings, n = %d, %d arcs, %d runs (medians)" % (a.n, a.arcs, a.runs))
    for name, rs in results.items():
        print("  %-17s whole run %7.3f s   the test %8.4f s   peak %7.1f MB"
              % (name, statistics.median(r[0] for r in rs), statistics.median(r[1] for r in rs),
                 statistics.median(r[2] for r in rs)))


if __name__ == "__main__":
    main()
