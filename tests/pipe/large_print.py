#!/usr/bin/env python3
"""A print whose text is too long to be held back goes out as it is laid out.

A print on a stream holds its text back while it is short (32 MB), so that
a print that fails writes nothing of its value; past that, the text goes
out as the formatter decides it.  The bytes written must be those of a
print held whole, and in the same order with everything around them: an
error in the same sentence, the result printed by the loop, a trace, a
print that fails (a value that holds itself), and a print made by a
stream's step on the stream's own thread.

The program prints a sequence of four million ints, about 35 MB of text,
three times.  Standard output and standard error go through one pipe, and
what follows the start-up block must have the length and the digest of what
the interpreter wrote when every print was held whole (usage: large_print.py
BINARY).
"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile

PROGRAM = b"""`before;;
s := iota(4000000, seq:()) ; 0;;
1 + `a;;
'?(s) ; nosuch(1);;
s;;
fun sq(x) = x * x;;
!trace sq;;
sq('?(3));;
a := [| 0 |] ; set_pos(a, 0, a) ; 0;;
a;;
fun step(x) = ('?(s) ; raise(`Done x));;
t := run(step, 0) ; while (val2bool(t)) do sleep(1) ; `streamed;;
`after;;
"""
LENGTH = 106119150
DIGEST = "899b2674179a4d5e542ed0d0f94ab2eb626ed2fa20aeed952e66e0ff6595c3e1"

# Written after an evaluation slower than half a second of processor time.
TIME_USED = re.compile(rb"\n\nTime used: [0-9.]+ seconds")
# A line of the printed sequence, to leave out of the outline of a failure.
NUMBERS = re.compile(rb"^[ 0-9,]+$")


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="vyr-print-") as d:
        p = subprocess.run(["vyr", "-gui"], executable=binary, input=PROGRAM, cwd=d,
                           env=dict(os.environ, VYR_SEED="1"), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=600)
    text = TIME_USED.sub(b"", p.stdout)
    text = text[text.find(b"`before"):]
    digest = hashlib.sha256(text).hexdigest()
    if p.returncode == 0 and len(text) == LENGTH and digest == DIGEST:
        sys.exit(0)
    print("status %d, %d bytes with digest %s" % (p.returncode, len(text), digest))
    print("outline of what was written:")
    for line in text.split(b"\n"):
        if not NUMBERS.match(line):
            print("  " + line[:100].decode("latin-1"))
    sys.exit(1)


if __name__ == "__main__":
    main()
