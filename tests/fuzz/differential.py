#!/usr/bin/env python3
"""Runs the same programs through two VYR binaries and compares what they print.

    differential.py --old OLD --new NEW [--inputs N] [--seed S] [--jobs J]
                    [--kinds grammar,calls,mutation,soup] [--scripts] [--out DIR]

A rewrite that must not change what programs observe is checked this way:
the programs are generated as the fuzzer generates them (tests/fuzz/
generate.py: programs of the grammar, calls of every builtin on values of
every kind, mutated script tests), and with --scripts every script test and
example is run as well.  Each program is given to both binaries on standard
input with VYR_SEED fixed, in a fresh directory, and standard output,
standard error and the exit status must be the same.  A program that runs
out of time in either binary is left out of the comparison (and counted),
as is the line an evaluation slower than half a second prints ("Time
used"), which says how fast the machine was.  Each run has the bounded
memory of a fuzzing run (fuzz.bound_memory).

Some programs print differently from run to run of one binary: a playing
stream's steps run in a thread of their own and share the interpreter's
state with the loop, so what the loop reads while a stream plays (a cell
that the stream's first step creates, its data) depends on which thread
the scheduler runs first.  A program that prints differently is therefore
run again, --reruns times with each binary; when the old binary printed
more than one thing and the new one printed nothing the old one did not,
it is counted as unsteady, listed, and not taken for a difference.  A
program that only the new binary prints in more than one way is a
difference.

The exit status is 1 when some program printed differently; the first
differences are shown and, with --out, every differing program is written
there.
"""
import argparse
import concurrent.futures
import difflib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fuzz  # noqa: E402
import generate  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TIME_USED = re.compile(rb"\n\nTime used: [0-9.]+ seconds")


def run(binary, text, timeout, env, files=None):
    work = tempfile.mkdtemp(prefix="vyr-diff-")
    try:
        if files and os.path.isdir(files):
            for fn in os.listdir(files):
                src = os.path.join(files, fn)
                if os.path.isfile(src):
                    shutil.copy(src, work)
        try:
            p = subprocess.run(["vyr", "-gui"], executable=binary, input=text, cwd=work, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return (TIME_USED.sub(b"", p.stdout), TIME_USED.sub(b"", p.stderr), p.returncode)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def script_inputs():
    out = []
    for base in (os.path.join(ROOT, "tests", "vyr"), os.path.join(ROOT, "examples")):
        for dirpath, _, files in sorted(os.walk(base)):
            if ".files" in dirpath:
                continue
            for fn in sorted(files):
                if fn.endswith(".vyr"):
                    path = os.path.join(dirpath, fn)
                    with open(path, "rb") as f:
                        data = f.read()
                    out.append(("script", os.path.relpath(path, ROOT), data, path[:-4] + ".files"))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--inputs", type=int, default=500)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--timeout", type=float, default=20.0)
    ap.add_argument("--kinds", default="grammar,calls,mutation",
                    help="which generated inputs to keep (grammar, calls, mutation, soup)")
    ap.add_argument("--scripts", action="store_true", help="also run every script test and example")
    ap.add_argument("--prelude", default=None, help="a file of sentences put before every generated program")
    ap.add_argument("--out", default=None, help="directory for the programs that printed differently")
    ap.add_argument("--show", type=int, default=3, help="how many differences to print")
    ap.add_argument("--reruns", type=int, default=4,
                    help="runs of each binary again for a program that printed differently (0: none)")
    a = ap.parse_args()

    env = fuzz.env_for_runs()
    old, new = os.path.abspath(a.old), os.path.abspath(a.new)
    fuzz.bound_memory([old, new])
    names = fuzz.builtin_names(new, env)
    corpus = fuzz.load_corpus()
    keep = set(a.kinds.split(","))
    prelude = b""
    if a.prelude:
        with open(a.prelude, "rb") as f:
            prelude = f.read()
    r = random.Random(a.seed)
    inputs = []
    while len(inputs) < a.inputs:
        kind, text = generate.make_input(r, corpus, names)
        if kind in keep:
            inputs.append((kind, "%s-%d" % (kind, len(inputs)), prelude + text.encode("latin-1"), None))
    if a.scripts:
        inputs += script_inputs()

    def both(item):
        _, _, text, files = item
        return run(old, text, a.timeout, env, files), run(new, text, a.timeout, env, files)

    def unsteady(item, ro, rn):
        """Whether the difference between ro and rn comes from a program
        that prints differently from run to run of the old binary: run
        again, the old binary gives more than one result and the new binary
        none that the old one did not give."""
        if a.reruns <= 0:
            return False
        seen_old, seen_new = {ro}, {rn}
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pair:
            for _ in range(a.reruns):
                for seen, r in zip((seen_old, seen_new), pair.map(lambda b: run(b, item[2], a.timeout, env, item[3]),
                                                                    (old, new))):
                    if r is not None:
                        seen.add(r)
        return len(seen_old) > 1 and seen_new <= seen_old

    same = differ = timeouts = 0
    unsteady_names = []
    shown = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for item, (ro, rn) in zip(inputs, pool.map(both, inputs)):
            kind, name, text, _ = item
            if ro is None or rn is None:
                timeouts += 1
                continue
            if ro == rn:
                same += 1
                continue
            if unsteady(item, ro, rn):
                unsteady_names.append(name)
                continue
            differ += 1
            if a.out:
                os.makedirs(a.out, exist_ok=True)
                with open(os.path.join(a.out, name.replace("/", "_") + ("" if name.endswith(".vyr") else ".vyr")),
                          "wb") as f:
                    f.write(text)
            if shown < a.show:
                shown += 1
                print("=== %s (%s) prints differently" % (name, kind))
                for label, i in (("stdout", 0), ("stderr", 1)):
                    if ro[i] != rn[i]:
                        d = difflib.unified_diff(ro[i].decode("latin-1").splitlines(),
                                                 rn[i].decode("latin-1").splitlines(),
                                                 "old " + label, "new " + label, lineterm="", n=1)
                        print("\n".join(list(d)[:40]))
                if ro[2] != rn[2]:
                    print("exit status: old %d, new %d" % (ro[2], rn[2]))
    if unsteady_names:
        print("unsteady (printed differently from run to run of one binary): %s" % ", ".join(unsteady_names))
    print("differential: %d programs compared, %d the same, %d different, %d unsteady, %d left out (time limit)" %
          (same + differ + len(unsteady_names), same, differ, len(unsteady_names), timeouts))
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
