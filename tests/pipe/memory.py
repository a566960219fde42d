#!/usr/bin/env python3
"""An allocation that fails ends its sentence with an error, and the loop goes on.

Each case runs in an interpreter whose address space is bounded, so that
the memory a sentence asks for runs out within a second: the sentence
reports "not enough memory to finish the sentence" as an error, the
sentences after it run, and the tables the failed sentence was growing hold
every binding that was made.

A sanitizer build reserves more address space than any bound leaves, and
its allocator ends the process where the plain one fails an allocation:
there the test is skipped (usage: memory.py BINARY [--sanitized]).
"""
import os
import resource
import subprocess
import sys
import tempfile

SKIPPED = 77
# The interpreter takes about 360 MB of address space before it reads
# anything (most of it the stack of its thread).
LIMIT = 1 << 30
REPORT = b"\nError:\n\tnot enough memory to finish the sentence\nis ignored. Jump at top-level.\n"

# (set-up, the sentence that runs out of memory, then a sentence whose
# output must follow).
CASES = [
    # Every result of one step of a rule over 30,000 elements.
    ("trans Pairs = { x, y => x + y } ;;", "size(Pairs[strategy = `relation](iota(30000, seq:())));;",
     "`after;;", b"`after"),
    # A fixpoint whose value doubles at every step.
    ("fun grow(s) = s + s ;;", 'size(grow[fixpoint]("a"));;', "`after;;", b"`after"),
    # Twelve isolated vertices have 12! occurrences in themselves.
    ("vs := map((\\i. new_vertex(0)), iota(12, seq:())) ; c := fold((\\v, a. a + achain:{| v = 1 |}), achain:(), vs) ; 0;;",
     "size(trans_of(c)(c));;", "`after;;", b"`after"),
    # A chain grown in place until memory runs out keeps every binding that
    # was made, and its cells stay in the store; the memory it holds is
    # given back when it goes.
    ("ch := achain:() ; n := 0 ; first := new_vertex(0) ; big := \"0123456789\" ;"
     " while (n < 10) do (big := big + big ; n := n + 1) ; n := 0 ; 0;;",
     "while (true) do (set_pos(ch, new_vertex(0), big + \"\") ; n := n + 1) ;;",
     "((size(ch) == n), (n > 1000), (acellof(intof(first)) == first)) ;; ch := 0 ;; size(iota(100000, set:())) ;;",
     b"(true, true, true):'seq\n\n\n0\n\n\n100000\n"),
    # A string grown at its front until memory runs out keeps every piece
    # put there, and reading it afterwards needs no memory it could not get.
    ('s := "0123456789" ; big := s ; n := 0 ; while (n < 10) do (big := big + big ; n := n + 1) ; n := 0 ; 0;;',
     "while (true) do (s := big + s ; n := n + 1) ;;",
     "((string_length(s) == 10 + n * 10240), (n > 1000)) ;;", b"(true, true):'seq\n"),
]


def bounded():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


def run(binary, setup, sentence, after, want):
    text = "\n".join([setup, sentence, after]).encode() + b"\n"
    with tempfile.TemporaryDirectory(prefix="vyr-mem-") as d:
        p = subprocess.run(["vyr", "-gui"], executable=binary, input=text, cwd=d, env=dict(os.environ, VYR_SEED="1"),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=bounded, timeout=120)
    ok = p.returncode == 0 and REPORT in p.stderr and want in p.stdout and p.stderr.endswith(b"Good bye.\n\n")
    if not ok:
        print("%s: status %d, stderr ends %r, stdout ends %r" % (sentence, p.returncode, p.stderr[-300:],
                                                               p.stdout[-200:]))
    return ok


def main():
    if "--sanitized" in sys.argv[2:]:
        print("memory: skipped under a sanitizer")
        sys.exit(SKIPPED)
    binary = os.path.abspath(sys.argv[1])
    results = [run(binary, *case) for case in CASES]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
