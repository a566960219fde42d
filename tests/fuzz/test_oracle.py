#!/usr/bin/env python3
"""The fuzzer's own verdicts and reduction, on stand-in interpreters.

Each stand-in is a shell script run in place of the binary, with the input
file as its last argument and the final sentence on standard input, acting
out one way a run can end.
"""
import os
import stat
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fuzz  # noqa: E402

STAND_INS = {
    # name: (script body, expected verdict)
    "fine": ('cat "$2" >/dev/null; echo; echo "\\`VYR_FUZZ_END"', "ok"),
    "segfault": ('kill -SEGV $$', "signal"),
    "uncaught": ('echo "Uncaught exception: Not_found" >&2; exit 2', "uncaught"),
    "asan": ('echo "==12==ERROR: AddressSanitizer: heap-use-after-free" >&2; exit 1', "sanitizer"),
    "ubsan": ('echo "x.cpp:3:5: runtime error: signed integer overflow" >&2; echo "\\`VYR_FUZZ_END"',
              "sanitizer"),
    "leak": ('printf "==7==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 8 byte(s) in 1 object(s)'
             ' allocated from:\n    #0 0x1 in malloc\n    #1 0x2 in f /x/src/a.cpp:1\n" >&2; exit 23', "sanitizer"),
    "cycle": ('printf "==7==ERROR: LeakSanitizer: detected memory leaks\n\nIndirect leak of 8 byte(s) in 1 object(s)'
              ' allocated from:\n    #0 0x1 in malloc\n" >&2; echo "\`VYR_FUZZ_END"; exit 23', "cycle"),
    "lost_input": ('exit 0', "no-final-print"),
    "assertion": ('printf "\\nAssertion failed.\\nAbort.\\n" >&2; exit 1', "chosen"),
    "interruptible": ('trap \'echo "\\`VYR_FUZZ_END"; exit 0\' INT; while :; do sleep 0.05; done', "slow"),
    "deaf": ('trap "" INT; while :; do sleep 0.05; done', "hang"),
    # Ignores Ctrl-C until its work is done, then the input is gone.
    "late": ('trap "" INT; sleep 1.5; exit 0', "hang"),
}


def stand_in(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, stat.S_IRWXU)
    return path


def main():
    ok = True
    env = fuzz.env_for_runs()
    with tempfile.TemporaryDirectory(prefix="vyr-oracle-") as d:
        for name, (body, want) in STAND_INS.items():
            verdict, detail, _, _ = fuzz.run_one(stand_in(d, name, body), "1;;\n", 0.5, env, grace=0.3)
            if verdict != want:
                print("%s: verdict %s (%s), expected %s" % (name, verdict, detail, want))
                ok = False
        # A leak is told apart by the first frame of the interpreter's own,
        # past the sanitizer's runtime, whose names may hold spaces.
        report = ("==7==ERROR: LeakSanitizer: detected memory leaks\\n\\nDirect leak of 160 byte(s) in 1 object(s)"
                  " allocated from:\\n    #0 0x1 in operator new(unsigned long) ../../src/libsanitizer/asan/new.cpp:95"
                  "\\n    #1 0x2 in Core_stream::stream(Funct*, Value const&) /x/src/coll/core_stream.cpp:307"
                  "\\n    #2 0x3 in run /x/src/coll/core_stream.cpp:315\\n")
        leak = stand_in(d, "named_leak", 'printf "%s" >&2; echo "\\`VYR_FUZZ_END"; exit 23' % report)
        verdict, detail, _, _ = fuzz.run_one(leak, "1;;\n", 5, env)
        origin = "leak from Core_stream::stream(Funct*, Value const&) coll/core_stream.cpp:307"
        if (verdict, detail) != ("sanitizer", origin):
            print("named leak: verdict %s (%s)" % (verdict, detail))
            ok = False
        # Crashes when the input holds BOOM: the reproducer keeps BOOM and
        # little else.
        boom = stand_in(d, "boom", 'if grep -q BOOM "$2"; then kill -SEGV $$; fi; echo "\\`VYR_FUZZ_END"')
        text = "".join("let x%d = %d in x%d;;\n" % (i, i, i) for i in range(40))
        text = text[:300] + "f(BOOM, 2);;\n" + text[300:]
        verdict, detail, _, _ = fuzz.run_one(boom, text, 5, env)
        small = fuzz.reduce_input(boom, text, verdict, detail, 5, env, 120)
        if verdict != "signal" or small != "BOOM":
            print("reduction: %s, reproducer %r" % (verdict, small))
            ok = False
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
