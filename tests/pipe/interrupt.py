#!/usr/bin/env python3
"""Ctrl-C stops work that never goes through the evaluator's own polls.

The builtins iter and fold over a count call a builtin function value; an
iteration count f[n](x) applies f n times; the printers lay out a huge
collection element by element; the builders of sets, bags and sorted
sequences, and the walks over the occurrences of a bag, run inside one
builtin.  Each polls the interrupt itself, so Ctrl-C ends the sentence with
"Restart." and the next one runs.

The sentence after Ctrl-C prints n, 0 until then: a sentence that binds n
to its result shows by it whether it ran to its end, where the interrupt,
still pending, would only stop the printing of the result.
"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

# (set-up run before the marker, the sentence interrupted, a text that only
# the uninterrupted sentence would print, and how many seconds it may take
# to end after Ctrl-C).  An interrupted sentence ends at once; the limit
# only tells it from one that runs on, and leaves room for freeing a huge
# value under a sanitizer.
CASES = [
    ("", "iter(rng_uniform, max_int);;", None, 30),
    ("", "fold(add, 0, max_int);;", None, 30),
    # An iteration count applies a builtin function, which polls nothing of
    # its own: the whole count takes about 20 s on a 2026 desktop.
    ("", "abs[1073741823](-1);;", None, 8),
    # A sequence of max_int numbers takes gigabytes before it exists.
    ("", "iota(max_int, seq:());;", None, 30),
    # A print answers Ctrl-C before its end.
    ("s := iota(20000000, seq:()) ; 0;;", "s;;", b"19999999", 30),
    # Builders that call nothing of the evaluator: a set, a bag or a
    # combination of max_int numbers never ends.
    ("", "n := size(iota(max_int, set:()));;", None, 30),
    ("", "n := size(iota(max_int, bag:()));;", None, 30),
    ("", "n := size(iota(max_int, gab:()));;", None, 30),
    # Ints spread wide: a set of ints packed close is built faster than
    # the half second before Ctrl-C.
    ("s := map((\\x. x * 101), iota(10000000, seq:())) ; 0;;", "n := size(setify(s));;", b"(`after, 10000000)", 30),
    ("s := iota(10000000, seq:()) ; 0;;", "n := size(bagify(s));;", b"(`after, 10000000)", 30),
    ("s := iota(10000000, seq:()) ; 0;;", "n := size(sort(sub, s));;", b"(`after, 10000000)", 30),
    # A bag of one value and half a billion occurrences takes no memory;
    # a builtin over its occurrences takes seconds.  (setify visits each
    # distinct value once: it ends at once.)
    ('b := 536870912 * bag:(("b")) ; 0;;', "n := size(flatten(b));;", b"(`after, 536870912)", 30),
    ("b := 536870912 * bag:((1)) ; 0;;", "n := size(map(abs, b));;", b"(`after, 536870912)", 30),
]


def run(binary, setup, sentence, unseen, limit):
    with tempfile.TemporaryDirectory(prefix="vyr-int-") as d:
        p = subprocess.Popen(["vyr", "-gui"], executable=binary, cwd=d, env=dict(os.environ, VYR_SEED="1"),
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # The marker prints just before the loop starts: Ctrl-C while the
        # interpreter still waits for input would end the input instead.
        p.stdin.write(setup.encode() + b"\nn := 0 ; `started;;\n" + sentence.encode() + b"\n")
        p.stdin.flush()
        seen = b""
        deadline = time.time() + 60
        while b"`started" not in seen and time.time() < deadline:
            if select.select([p.stdout], [], [], 1.0)[0]:
                seen += os.read(p.stdout.fileno(), 65536)
        time.sleep(0.5)
        p.send_signal(signal.SIGINT)
        try:
            out, err = p.communicate(b"(`after, n);;\n", timeout=limit)
        except subprocess.TimeoutExpired:
            p.kill()
            out, err = p.communicate()
            print("%s: still running after Ctrl-C" % sentence)
            return False
    out = seen + out
    if unseen is not None and unseen in out:
        print("%s: ran to its end through Ctrl-C" % sentence)
        return False
    if b"\n\nRestart.\n" not in err or b"`after" not in out:
        print("%s: status %d, stderr ends %r, stdout ends %r" % (sentence, p.returncode, err[-200:], out[-200:]))
        return False
    return True


def main():
    binary = os.path.abspath(sys.argv[1])
    results = [run(binary, *case) for case in CASES]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
