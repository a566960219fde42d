#!/usr/bin/env python3
"""Fuzzes the VYR interpreter: generated programs through the real binary.

    fuzz.py [--binary B] [--inputs N] [--seed S] [--jobs J] [--timeout T] [--out DIR]

Each input (token soup, a program from the grammar or a mutated script test,
see generate.py) is written to a file and given to the interpreter as a
plain file argument, in a fresh directory; standard input then holds one
more sentence, which must still print:

    `VYR_FUZZ_END;;

A file has its own lexing buffer, so an open comment or string in the input
ends with the file and cannot swallow that sentence.  A run is a finding
when the process dies of a signal, a sanitizer reports, it ends with status
2 (an exception no handler took), the final sentence does not print, or it
is still running after the time limit and Ctrl-C (SIGINT, sent a few times)
does not bring it back to the final sentence (it may finish later, having
ignored the interrupt: a hang as well).  A run that only needed Ctrl-C
is counted as slow, not as a finding: the interrupt is the remedy the
language gives a long computation.  A run's memory is bounded
(MEMORY_LIMIT_MB): a plain binary then reports the allocation that fails,
while a sanitizer build's allocator ends the process, which is counted
as memory, not as a finding.  A sanitizer build checks for leaks at exit
(tests/lsan.supp names the objects made to last as long as the process).
Objects lost only to one another are a reference cycle, which a collection
changed in place to hold itself makes on purpose: counted as cycle, not as
a finding.  Any other leak is a finding, told apart by where its first
object was allocated.  A run that memory or a hang ends is killed before
the check; one that Ctrl-C brought back is checked like any other.

Each finding is reduced (sentences, then lines, then words, then bytes) to a
smaller input that gives the same kind of finding, printed, and written to
DIR.  The exit status is 1 when there was a finding.  The inputs depend
only on the seed (and the builtin names the binary reports), so a campaign
is reproduced by its seed.
"""
import argparse
import concurrent.futures
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
END_SENTENCE = b"`VYR_FUZZ_END;;\n"
END_MARK = b"`VYR_FUZZ_END"
SANITIZER = re.compile(rb"(ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|"
                       rb"UndefinedBehaviorSanitizer|AddressSanitizer:DEADLYSIGNAL|==\d+==ERROR)")
# A sanitizer's allocator ends the process where the plain one fails an
# allocation: a program that asked for more memory than a run has.
SANITIZER_MEMORY = re.compile(rb"AddressSanitizer: (hard rss limit exhausted|out of memory|"
                              rb"requested allocation size|allocation-size-too-big)")
LEAK_REPORT = b"ERROR: LeakSanitizer: detected memory leaks"
# The first frame of the interpreter's own in a leak's allocation stack: an
# absolute path into a src folder (the sanitizer's runtime names its sources
# by relative paths), after a function whose name may hold spaces.
LEAK_ORIGIN = re.compile(rb"Direct leak of .*?\n(?:.*\n)*?\s+#\d+ 0x[0-9a-f]+ in (.+?) (/\S*/src/\S+)\n")
# Each run's memory: the address space of a plain binary (which then
# reports the failed allocation), the resident size of a sanitizer build
# (whose shadow memory takes more address space than any bound leaves).
MEMORY_LIMIT_MB = 2048
# Ends that a program asks for on purpose (an assertion, fatal errors).
CHOSEN_END = re.compile(rb"\nAssertion failed\.\nAbort\.\n|\nErrors are fatal \(")


def env_for_runs():
    env = dict(os.environ)
    env["VYR_SEED"] = "1"
    env["ASAN_OPTIONS"] = ("detect_leaks=1:allocator_may_return_null=1:abort_on_error=0:print_summary=1:"
                           "hard_rss_limit_mb=%d" % MEMORY_LIMIT_MB)
    # The objects made to last as long as the process are no leak.
    env["LSAN_OPTIONS"] = "suppressions=%s:print_suppressions=0" % os.path.join(ROOT, "tests", "lsan.supp")
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    env.pop("GSL_RNG_SEED", None)
    env.pop("GSL_RNG_TYPE", None)
    return env


def sanitized(binary):
    """Whether the binary is a sanitizer build (it links a sanitizer's runtime)."""
    with open(binary, "rb") as f:
        data = f.read()
    return any(lib in data for lib in (b"libasan.so", b"libtsan.so"))


def bound_memory(binaries):
    """Bounds the address space of every run to come, unless a binary is a
    sanitizer build (the bound goes through this process, whose children
    inherit it: no code runs between fork and exec)."""
    if any(sanitized(b) for b in binaries):
        return
    limit = MEMORY_LIMIT_MB << 20
    _, hard = resource.getrlimit(resource.RLIMIT_AS)
    if hard != resource.RLIM_INFINITY:
        limit = min(limit, hard)
    resource.setrlimit(resource.RLIMIT_AS, (limit, hard))


def leak_verdict(err):
    """(verdict, detail) of a run whose only sanitizer report is a leak
    check's, else None."""
    if LEAK_REPORT not in err or b"ERROR: AddressSanitizer" in err or b"runtime error:" in err:
        return None
    if b"Direct leak of" not in err:
        return "cycle", ""
    origin = LEAK_ORIGIN.search(err)
    if not origin:
        return "sanitizer", "leak from outside the interpreter"
    function, place = (g.decode("latin-1") for g in origin.groups())
    return "sanitizer", "leak from %s %s" % (function, place.rsplit("/src/", 1)[1])


def run_one(binary, text, timeout, env, grace=2.0):
    """Runs one input; returns (verdict, detail, stdout, stderr).

    verdict: "ok", "slow" (needed Ctrl-C), "chosen" (the program ended
    itself on purpose), "memory" (a sanitizer build out of the memory of a
    run), "cycle" (it left only a reference cycle), or a finding: "signal", "sanitizer", "uncaught",
    "hang", "no-final-print".
    """
    work = tempfile.mkdtemp(prefix="vyr-fuzz-")
    try:
        path = os.path.join(work, "input.vyr")
        with open(path, "wb") as f:
            f.write(text.encode("latin-1"))
        proc = subprocess.Popen(["vyr", "-gui", "input.vyr"], executable=binary, cwd=work, env=env,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        slow = False
        try:
            out, err = proc.communicate(END_SENTENCE, timeout=timeout)
        except subprocess.TimeoutExpired:
            slow = True
            out, err = b"", b""
            for _ in range(4):  # Ctrl-C, as a person would
                try:
                    proc.send_signal(signal.SIGINT)
                except ProcessLookupError:
                    break
                try:
                    o, e = proc.communicate(timeout=grace)
                    out, err = out + o, err + e
                    break
                except subprocess.TimeoutExpired:
                    continue
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                o, e = proc.communicate()
                return "hang", "still running after %ss and Ctrl-C" % timeout, out + o, err + e
        try:  # whatever the input started in its group
            os.killpg(proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
    finally:
        shutil.rmtree(work, ignore_errors=True)
    rc = proc.returncode
    if SANITIZER_MEMORY.search(err):
        return "memory", "", out, err
    leak = leak_verdict(err)
    if leak:
        return leak[0], leak[1], out, err
    m = SANITIZER.search(err)
    if m:
        line = err[m.start():].split(b"\n", 1)[0].decode("latin-1")
        return "sanitizer", line, out, err
    if rc < 0:
        return "signal", "killed by signal %d" % -rc, out, err
    if rc == 2:
        line = [ln for ln in err.split(b"\n") if ln.startswith(b"Uncaught exception")]
        return "uncaught", (line[-1] if line else b"status 2").decode("latin-1"), out, err
    if END_MARK not in out:
        if slow and b"\nRestart.\n" not in err:
            # The evaluation went on through Ctrl-C and ended later; the
            # interrupt, still pending, then ended the input.
            return "hang", "finished after %ss, Ctrl-C did not stop it" % timeout, out, err
        if rc == 1 and CHOSEN_END.search(err):
            return "chosen", "", out, err
        last = [ln for ln in err.split(b"\n") if ln.strip()]
        return "no-final-print", "status %d: %s" % (rc, last[-1].decode("latin-1") if last else ""), out, err
    return ("slow" if slow else "ok"), "", out, err


FINDINGS = ("signal", "sanitizer", "uncaught", "hang", "no-final-print")


def signature(verdict, detail):
    # Findings of one kind and message are one finding.
    d = re.sub(r"0x[0-9a-f]+|\d+", "N", detail)
    return verdict + ": " + d[:160]


# ---- reduction -----------------------------------------------------------------------

def reduce_input(binary, text, verdict, detail, timeout, env, budget):
    """A smaller input of the same finding (ddmin over ever finer pieces)."""
    want = signature(verdict, detail)
    deadline = time.time() + budget
    t_run = timeout if verdict == "hang" else min(timeout, 10)

    def same(candidate):
        if time.time() > deadline:
            return False
        v, d, _, _ = run_one(binary, candidate, t_run, env)
        return signature(v, d) == want

    for split in (lambda s: re.split(r"(?<=;;)", s), lambda s: s.splitlines(keepends=True),
                  lambda s: re.split(r"(?<=\s)", s), list):
        pieces = [p for p in split(text) if p]
        n = 2
        while len(pieces) >= 2 and time.time() < deadline:
            chunk = max(1, len(pieces) // n)
            reduced = False
            for i in range(0, len(pieces), chunk):
                candidate = pieces[:i] + pieces[i + chunk:]
                if candidate and same("".join(candidate)):
                    pieces = candidate
                    n = max(n - 1, 2)
                    reduced = True
                    break
            if not reduced:
                if chunk == 1:
                    break
                n = min(len(pieces), n * 2)
        text = "".join(pieces)
    return text


# ---- the campaign ----------------------------------------------------------------------

def builtin_names(binary, env):
    """The global names the binary has, read from its own environment."""
    names = []
    try:
        p = subprocess.run(["vyr", "-gui"], executable=binary, input=b"listvar(0);;\n", env=env, timeout=60,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=tempfile.gettempdir())
        names = re.findall(rb"'([A-Za-z_?][A-Za-z0-9_!?']*)", p.stdout)
    except (OSError, subprocess.TimeoutExpired):
        pass
    if not names:  # an interpreter without listvar: the registration tables
        for folder in ("src/builtins", "src/coll", "src"):
            for dirpath, _, files in os.walk(os.path.join(ROOT, folder)):
                for fn in files:
                    if fn.startswith("kernel_") and fn.endswith(".cpp"):
                        with open(os.path.join(dirpath, fn), "rb") as f:
                            names += re.findall(rb"\"'([A-Za-z_?][A-Za-z0-9_!?']*)\"", f.read())
    out = sorted({n.decode("latin-1") for n in names} - generate.UNSAFE_NAMES)
    return out


def load_corpus():
    corpus = []
    base = os.path.join(ROOT, "tests", "vyr")
    for dirpath, _, files in os.walk(base):
        if ".files" in dirpath:
            continue
        for fn in sorted(files):
            if fn.endswith(".vyr"):
                with open(os.path.join(dirpath, fn), "rb") as f:
                    corpus.append(generate.safe_sentences(f.read().decode("latin-1")))
    corpus.sort()
    return corpus


def default_binary():
    for b in ("build-asan/vyr", "build/vyr"):
        p = os.path.join(ROOT, b)
        if os.access(p, os.X_OK):
            return p
    return os.path.join(ROOT, "build", "vyr")


def printable(text):
    return "\n".join(line.encode("unicode_escape").decode("ascii") for line in text.split("\n"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--binary", default=None)
    ap.add_argument("--inputs", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--timeout", type=float, default=10.0)
    ap.add_argument("--reduce-budget", type=float, default=300.0, help="seconds of reduction per finding")
    ap.add_argument("--out", default=None, help="directory for the reproducers")
    ap.add_argument("--quiet", action="store_true")
    a = ap.parse_args()
    binary = os.path.abspath(a.binary or default_binary())
    bound_memory([binary])
    env = env_for_runs()
    names = builtin_names(binary, env)
    corpus = load_corpus()
    r = random.Random(a.seed)
    inputs = [generate.make_input(r, corpus, names) for _ in range(a.inputs)]

    counts = {}
    found = {}  # signature -> (verdict, detail, text, index)
    start = time.time()
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        futures = {pool.submit(run_one, binary, text, a.timeout, env): i for i, (_, text) in enumerate(inputs)}
        done = 0
        for fut in concurrent.futures.as_completed(futures):
            i = futures[fut]
            verdict, detail, _, _ = fut.result()
            counts[verdict] = counts.get(verdict, 0) + 1
            if verdict == "slow" and a.out and counts[verdict] <= 20:
                # Not findings, but worth a look: a slow translation is a fault too.
                os.makedirs(a.out, exist_ok=True)
                with open(os.path.join(a.out, "slow-%d.vyr" % counts[verdict]), "wb") as f:
                    f.write(inputs[i][1].encode("latin-1"))
            if verdict in FINDINGS:
                sig = signature(verdict, detail)
                if sig not in found:
                    found[sig] = (verdict, detail, inputs[i][1], i)
                    if not a.quiet:
                        print("finding %s (input %d, %s)" % (sig, i, inputs[i][0]), flush=True)
                    if a.out:
                        os.makedirs(a.out, exist_ok=True)
                        with open(os.path.join(a.out, "raw-%d.vyr" % len(found)), "wb") as f:
                            f.write(inputs[i][1].encode("latin-1"))
            done += 1
            if not a.quiet and done % 1000 == 0:
                print("%d/%d inputs, %.0fs, %s" % (done, a.inputs, time.time() - start, counts), flush=True)

    kinds = {}
    for k, _ in inputs:
        kinds[k] = kinds.get(k, 0) + 1
    print("fuzz: binary %s, seed %d, %d inputs (%s), %.1fs" %
          (binary, a.seed, a.inputs, ", ".join("%d %s" % (v, k) for k, v in sorted(kinds.items())),
           time.time() - start))
    print("fuzz: " + ", ".join("%s %d" % (k, counts.get(k, 0)) for k in ("ok", "slow", "chosen", "memory", "cycle") + FINDINGS))

    for n, (sig, (verdict, detail, text, i)) in enumerate(sorted(found.items())):
        small = reduce_input(binary, text, verdict, detail, a.timeout, env, a.reduce_budget)
        print("\n=== finding %d: %s (input %d of seed %d)\n--- reproducer (%d bytes; other than printable"
              " ASCII as Python escapes):\n%s\n---" % (n + 1, sig, i, a.seed, len(small), printable(small)))
        if a.out:
            os.makedirs(a.out, exist_ok=True)
            with open(os.path.join(a.out, "finding-%d.vyr" % (n + 1)), "wb") as f:
                f.write(small.encode("latin-1"))
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
