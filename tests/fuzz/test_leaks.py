#!/usr/bin/env python3
"""The leak check's verdicts on streams, through the real binary.

    test_leaks.py BINARY

A stream whose data holds the stream itself is a reference cycle, which
the fuzzer counts apart (cycle), whatever the order in which the stream
threads ended; streams that hold nothing of their own leave nothing
behind.  Each program runs a few times, since the threads' order changes
from run to run.  A binary without the leak check (not built with
AddressSanitizer) leaves every program ok.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fuzz  # noqa: E402

RUNS = 5

PROGRAMS = [
    # name, program, verdict under the leak check
    ("stopped, holding itself",
     "let s = run((\\x. x), 0) in (stop(s); set_pos(s, `data, s); 0);;\n", "cycle"),
    ("playing, holding itself",
     "let s = run((\\x. x), 0) in (set_pos(s, `data, s); 0);;\n", "cycle"),
    # The stream that holds itself ends first, then last.
    ("holding itself, then another playing",
     "(let s = run((\\x. x), 0) in (set_pos(s, `data, s); 0), run((\\x. x), 0));;\n", "cycle"),
    ("another playing, then holding itself",
     "(run((\\x. x), 0), let s = run((\\x. x), 0) in (set_pos(s, `data, s); 0));;\n", "cycle"),
    ("holding itself in a sequence",
     "let s = run((\\x. x), 0) in (set_pos(s, `data, (1, s)); 0);;\n", "cycle"),
    ("played, stopped, played again, dropped",
     "let s = run((\\x. x + 1), 0) in (stop(s); play(s); pause(s); play(s); take(s, `data));;\n"
     "let s = run((\\x. x), 0) in (stop(s); set_pos(s, `data, 5); take(s, `data));;\n"
     "t := run((\\x. x), 0);;\n", "ok"),
    ("holding another stream",
     "let s = run((\\x. x), 0) in let t = run((\\x. x), s) in (stop(s); take(t, `data) == s);;\n", "ok"),
]


def main():
    binary = os.path.abspath(sys.argv[1])
    env = fuzz.env_for_runs()
    with open(binary, "rb") as f:
        checked = b"libasan.so" in f.read()
    ok = True
    for name, program, want in PROGRAMS:
        if not checked:
            want = "ok"
        for _ in range(RUNS):
            verdict, detail, _, err = fuzz.run_one(binary, program, 60, env)
            if verdict != want:
                print("%s: verdict %s (%s), expected %s" % (name, verdict, detail, want))
                sys.stdout.write(err.decode("latin-1")[-3000:])
                ok = False
                break
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
