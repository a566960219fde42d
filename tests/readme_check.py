#!/usr/bin/env python3
"""Checks that what README.md shows is what the system does.

Every indented code block of the README follows a marker line that says how
it is checked, an HTML comment that the rendered page does not show:

  <!-- check sentences NAME -->  lines of sentences and their values: each
      sentence (up to its ";;", continued over lines) is text of NAME.vyr, and
      what follows it on the line, or alone on the next line in the column of
      values, is a line of NAME.out.  NAME is a path from the repository's root without ".vyr".
  <!-- check source PATH -->  the block is text of PATH; a line "..." stands
      for lines left out.
  <!-- check output PATH -->  the block is a run of whole lines of PATH
      (an expected output), "..." standing for lines left out.
  <!-- check command -->  each line is a command of the interpreter,
      "build/vyr ARGUMENTS [< FILE]" (a "#" starts a comment, VAR=VALUE words
      before it set the environment): some script test or example runs the
      binary with these arguments, with "-gui" added or not.  A file named in
      the arguments is one of that test's files (NAME.files) or, after "<",
      its script; "prog.vyr" stands for any script.  The interactive prompt
      (no argument, no "<") is driven by tests/pty.
  <!-- check make -->  each line is "make TARGET ...", a target of the Makefile.

The marker <!-- check statuses --> comes before a table instead: the first
column of each row is an exit status and every test named in backquotes in
its last column (tests/vyr/AREA/NAME or examples/NAME) ends with that status.

Besides, each picture the README shows must be a file that an example writes
(an expected file of its NAME.writes), and every file an example writes must
be named in the README.  Run from anywhere; exits with status 1 and prints
the faults when there are some.
"""
import os
import re
import shlex
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# A line of sentences that starts this far to the right holds a value only.
VALUE_COLUMN = 20
MARKER = re.compile(r"<!-- check (\w+)(?: (\S+))? -->\s*\Z")
faults = []


def fault(line_number, text):
    faults.append(f"README.md:{line_number}: {text}")


def read(path):
    with open(os.path.join(ROOT, path), encoding="latin-1") as f:
        return f.read()


def collapse(text):
    return " ".join(text.split())


def code_blocks(lines):
    """(first, last) indices of each indented code block: lines indented by
    four spaces after a blank line, continued over blank lines."""
    found, i = [], 0
    while i < len(lines):
        if lines[i].startswith("    ") and lines[i].strip() and (i == 0 or not lines[i - 1].strip()):
            j = i
            while j + 1 < len(lines) and (lines[j + 1].startswith("    ") or not lines[j + 1].strip()):
                j += 1
            while not lines[j].strip():
                j -= 1
            found.append((i, j))
            i = j + 1
        else:
            i += 1
    return found


def blocks(lines):
    """(marker kind, argument, marker line number, [(line number, text)]) for
    each marker, with the code block or table after it."""
    marked = set()
    found = []
    starts = {first: last for first, last in code_blocks(lines)}
    for i, line in enumerate(lines):
        m = MARKER.match(line.strip())
        if m is None:
            continue
        j = i + 1
        while j < len(lines) and not lines[j].strip():
            j += 1
        body = []
        if m.group(1) == "statuses":
            while j < len(lines) and lines[j].startswith("|"):
                body.append((j + 1, lines[j]))
                j += 1
        elif j in starts:
            marked.add(j)
            body = [(k + 1, lines[k][4:].rstrip()) for k in range(j, starts[j] + 1)]
        if not body:
            fault(i + 1, "a check marker with nothing to check after it")
        found.append((m.group(1), m.group(2), i + 1, body))
    for first in starts:
        if first not in marked:
            fault(first + 1, "a code block without a check marker before it")
    return found


def check_sentences(name, body):
    source = collapse(read(name + ".vyr"))
    output = {line.strip() for line in read(name + ".out").splitlines()}
    pending = ""
    for number, text in body:
        if not text.strip():
            continue
        if pending == "" and ";;" not in text and len(text) - len(text.lstrip()) >= VALUE_COLUMN:
            # A value alone on its line, in the column of values, after the
            # sentence above.
            if text.strip() not in output:
                fault(number, f"{text.strip()!r} is not a line of {name}.out")
            continue
        cut = text.rfind(";;")
        if cut < 0:
            pending += " " + text
            continue
        pending += " " + text[:cut + 2]
        if collapse(pending) not in source:
            fault(number, f"{collapse(pending)!r} is not in {name}.vyr")
        value = text[cut + 2:].strip()
        if value and value not in output:
            fault(number, f"{value!r} is not a line of {name}.out")
        pending = ""
    if pending:
        fault(body[-1][0], f"an unfinished sentence {collapse(pending)!r}")


def pieces(body):
    """The runs of lines between the "..." lines of a block."""
    runs, run = [], []
    for number, text in body:
        if text.strip() == "...":
            runs.append(run)
            run = []
        else:
            run.append((number, text))
    runs.append(run)
    return [r for r in runs if r]


def check_source(path, body):
    text = collapse(read(path))
    at = 0
    for run in pieces(body):
        piece = collapse("\n".join(t for _, t in run))
        k = text.find(piece, at)
        if k < 0:
            fault(run[0][0], f"these lines are not in {path} (in this order)")
        else:
            at = k + len(piece)


def check_output(path, body):
    lines = [line.rstrip() for line in read(path).splitlines()]
    at = 0
    for run in pieces(body):
        want = [t for _, t in run]
        for k in range(at, len(lines) - len(want) + 1):
            if lines[k:k + len(want)] == want:
                at = k + len(want)
                break
        else:
            fault(run[0][0], f"these lines are not a run of lines of {path} (in this order)")


def script_tests():
    """(script path from the root, its argument words, its files) of every
    script test and example."""
    tests = []
    for top in ("tests/vyr", "examples"):
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            if ".files" in folder:
                continue
            for name in names:
                if not name.endswith(".vyr"):
                    continue
                script = os.path.join(folder, name)
                base = script[:-len(".vyr")]
                try:
                    with open(base + ".args", encoding="latin-1") as f:
                        args = shlex.split(f.read())
                except FileNotFoundError:
                    args = []
                given = set(os.listdir(base + ".files")) if os.path.isdir(base + ".files") else set()
                tests.append((os.path.relpath(script, ROOT), args, given))
    return tests


def check_command(body):
    tests = script_tests()
    for number, text in body:
        words = shlex.split(text.split("#")[0])
        while words and re.match(r"[A-Z_]+=", words[0]):
            words.pop(0)
        if not words or words[0] != "build/vyr":
            fault(number, f"{text!r} is not a command of build/vyr")
            continue
        args, stdin = words[1:], None
        if "<" in args:
            k = args.index("<")
            stdin, args = args[k + 1], args[:k]
        if not args and stdin is None:
            if not os.path.exists(os.path.join(ROOT, "tests/pty/ledit_pty.py")):
                fault(number, "the prompt is not driven by a test of tests/pty")
            continue

        def runs_it(test):
            script, targs, given = test
            if targs != args and targs != ["-gui"] + args:
                return False
            files = [a for a in args if "." in a and not a.startswith("-")]
            if not all(f in given for f in files):
                return False
            return stdin is None or stdin == "prog.vyr" or stdin == script
        if not any(runs_it(t) for t in tests):
            fault(number, f"no script test runs {text.split('#')[0].strip()!r}")


def check_make(body):
    targets = set(re.findall(r"^([\w-]+):", read("Makefile"), re.M))
    for number, text in body:
        words = text.split("#")[0].split()
        if len(words) < 2 or words[0] != "make" or words[1] not in targets:
            fault(number, f"{text!r} is not a target of the Makefile")


def check_statuses(body):
    for number, row in body:
        cells = [c.strip() for c in row.strip().strip("|").split("|")]
        if not cells[0].isdigit():
            continue
        named = re.findall(r"`((?:tests/vyr|examples)/[^`]+)`", cells[-1])
        if not named:
            fault(number, "a status without a test that shows it")
        for test in named:
            path = os.path.join(ROOT, test)
            if not os.path.exists(path + ".vyr"):
                fault(number, f"no test {test}")
                continue
            try:
                with open(path + ".rc", encoding="ascii") as f:
                    rc = int(f.read().strip() or "0")
            except FileNotFoundError:
                rc = 0
            if str(rc) != cells[0]:
                fault(number, f"{test} ends with status {rc}, not {cells[0]}")


def check_pictures(text):
    expected, written = set(), set()
    for name in os.listdir(os.path.join(ROOT, "examples")):
        if name.endswith(".writes"):
            for line in read("examples/" + name).splitlines():
                words = line.split()
                if words:
                    written.add(words[0])
                    if len(words) > 1:
                        expected.add(os.path.normpath(os.path.join("examples", words[1])))
    for number, line in enumerate(text.splitlines(), 1):
        for picture in re.findall(r"!\[[^\]]*\]\(([^)]+)\)", line):
            if os.path.normpath(picture) not in expected:
                fault(number, f"the picture {picture} is not one that an example writes")
    for name in sorted(written):
        if f"`{name}`" not in text:
            faults.append(f"README.md: an example writes {name}, which the README does not name")


def main():
    text = read("README.md")
    lines = text.splitlines()
    for kind, argument, number, body in blocks(lines):
        try:
            if kind == "sentences":
                check_sentences(argument, body)
            elif kind == "source":
                check_source(argument, body)
            elif kind == "output":
                check_output(argument, body)
            elif kind == "command":
                check_command(body)
            elif kind == "make":
                check_make(body)
            elif kind == "statuses":
                check_statuses(body)
            else:
                fault(number, f"unknown check {kind}")
        except FileNotFoundError as e:
            fault(number, f"no file {os.path.relpath(e.filename, ROOT)}")
    check_pictures(text)
    for line in faults:
        print(line)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
