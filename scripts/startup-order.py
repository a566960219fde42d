#!/usr/bin/env python3
"""Writes src/front/startup.order: the functions of the program that an empty
program runs, one symbol a line, which the link lays out side by side.

A start-up touches a few hundred functions spread over the whole program
text, and every page of text it touches brings its neighbours into memory;
laid out together, they take a few pages.  A list that has fallen behind
the code only lays out less well (the linker skips the names it does not
find), so it is rewritten now and then, not at every change:

    python3 scripts/startup-order.py [--binary build/vyr]

It runs the binary once under valgrind's callgrind (Debian package
valgrind) with an empty program.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "vyr"))
    ap.add_argument("--out", default=os.path.join(ROOT, "src", "front", "startup.order"))
    a = ap.parse_args()
    binary = os.path.realpath(a.binary)
    with tempfile.TemporaryDirectory(prefix="vyr-order-") as work:
        empty = os.path.join(work, "empty.vyr")
        with open(empty, "w") as f:
            f.write("\n")
        profile = os.path.join(work, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + profile,
                        binary, "-f", empty], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        listing = subprocess.run(["callgrind_annotate", "--threshold=100", profile], capture_output=True,
                                 text=True, check=True).stdout
    # Lines "  1,234 (0.01%)  file:symbol [object]"; a symbol inlined from
    # several files shows once for each.
    line = re.compile(r"^\s*[0-9,]+\s+\([^)]*\)\s+(.*)\s+\[(.*)\]\s*$")
    symbols = set()
    for text in listing.splitlines():
        m = line.match(text)
        if not m or os.path.realpath(m.group(2)) != binary:
            continue
        symbol = m.group(1).rsplit(":", 1)[-1]
        if symbol and not symbol.startswith("0x") and " " not in symbol:
            symbols.add(symbol)
    if not symbols:
        sys.exit("startup-order: no function of %s ran" % binary)
    with open(a.out, "w") as f:
        for s in sorted(symbols):
            f.write(s + "\n")
    print("startup-order: %d functions written to %s" % (len(symbols), os.path.relpath(a.out, ROOT)))


if __name__ == "__main__":
    main()
