#!/usr/bin/env python3
"""Runs one VYR script test through the real binary and compares its results.

NAME.vyr is fed to the interpreter on standard input, with the words of
NAME.args (one shell-quoted line, optional) on the command line.  Standard
output, standard error and the exit status must equal NAME.out, NAME.err and
NAME.rc exactly; a missing .out/.err file stands for an empty text, a missing
.rc for status 0.  The test runs in a fresh temporary directory, so that no
start-up file of the developer's is read, with VYR_SEED fixed; the program
is called "vyr" in its argument vector, wherever the binary lives.  The
files of a directory NAME.files, if there is one, are copied into the
temporary directory first (files to include, to read, start-up files).

NAME.writes lists the files the program writes into its directory, one a
line: the file's name, then, optionally, the path (from the script's folder)
of the file it must equal byte for byte.  The test fails when a listed file
is not written or when the program leaves any other file behind; a written
picture or mesh file (.svg, .off) must also read as one (tests/pictures.py).
Without NAME.writes the files are not looked at, unless --writes-listed is
given (the examples): then the program must write nothing.  --update copies
each written file over the file it must equal, to refresh them after a
deliberate change.

What every run prints before the script's own output, the start-up block,
is compared by one test only, the one marked by a file NAME.whole
(tests/vyr/startup/banner): on standard output, the modules' start-up lines
and the banner, up to its closing line; on standard error, the line
editor's note that the input is not a terminal.  Every other test compares
what follows the start-up block.  An expected file that still begins with
the start-up block has it removed too, so that files written either way
compare alike.

The line an evaluation writes when it took more than half a second of
processor time is removed from standard output before the comparison: it
says how fast the machine is (a sanitizer build, a loaded machine), not what
the program does, so no expected file can hold it.
"""
import difflib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402


def read(path, default=b""):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return default


# The banner's last two lines end the start-up block of standard output.
STARTUP_END = b"\n *" + b"-" * 68 + b"\n*)\n"
# The start-up block of standard error: the line editor's note.
TERMINAL_NOTE = re.compile(rb"\Aledit: saved_tcio: [^\n]*\n[^\n]*\n")


# Written after an evaluation slower than half a second of processor time.
TIME_USED = re.compile(rb"\n\nTime used: [0-9.]+ seconds")


def after_startup_out(text):
    i = text.find(STARTUP_END)
    return text if i < 0 else text[i + len(STARTUP_END):]


def after_startup_err(text):
    return TERMINAL_NOTE.sub(b"", text, count=1)


def show_diff(what, expected, actual):
    e = expected.decode("latin-1").splitlines(keepends=True)
    a = actual.decode("latin-1").splitlines(keepends=True)
    sys.stdout.writelines(difflib.unified_diff(e, a, "expected " + what, "actual " + what))
    sys.stdout.write("\n")


def read_writes(base, listed):
    """The files NAME.writes lists, name -> expected path or None; None when
    the written files are not looked at."""
    try:
        with open(base + ".writes", encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return {} if listed else None
    writes = {}
    for line in lines:
        words = line.split()
        if words:
            expected = os.path.join(os.path.dirname(base), words[1]) if len(words) > 1 else None
            writes[words[0]] = expected
    return writes


def files_under(top):
    found = set()
    for folder, _, names in os.walk(top):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), top))
    return found


def check_written(work, given, writes, update):
    """Compares the files the program left in work with those it should
    have written; answers whether they are right."""
    ok = True
    left = files_under(work) - given
    for name in sorted(left - set(writes)):
        ok = False
        print(f"left behind: {name} (not in the files the program writes)")
    for name, expected in sorted(writes.items()):
        path = os.path.join(work, name)
        if name not in left:
            ok = False
            print(f"not written: {name}")
            continue
        for fault in pictures.check(path) or ():
            ok = False
            print(f"{name}: {fault}")
        if expected is None:
            continue
        if update:
            shutil.copyfile(path, expected)
        elif read(path) != read(expected, None):
            ok = False
            show_diff(f"{name} ({os.path.relpath(expected)})", read(expected), read(path))
    return ok


def main():
    flags = [a for a in sys.argv[1:] if a.startswith("--")]
    words = [a for a in sys.argv[1:] if not a.startswith("--")]
    binary, script = os.path.abspath(words[0]), os.path.abspath(words[1])
    base = script[:-len(".vyr")]
    writes = read_writes(base, "--writes-listed" in flags)
    args = shlex.split(read(base + ".args").decode("latin-1"))
    expected_out = read(base + ".out")
    expected_err = read(base + ".err")
    expected_rc = int(read(base + ".rc", b"0").strip() or b"0")

    work = tempfile.mkdtemp(prefix="vyr-test-")
    if os.path.isdir(base + ".files"):
        shutil.copytree(base + ".files", work, dirs_exist_ok=True)
    given = files_under(work)
    written_ok = True
    try:
        env = dict(os.environ)
        env["VYR_SEED"] = env.get("VYR_SEED", "1")
        env["VYR_TEST_SOURCE_DIR"] = os.path.dirname(script)
        with open(script, "rb") as stdin:
            proc = subprocess.run(["vyr"] + args, executable=binary, stdin=stdin, cwd=work, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=100)
        if writes is not None:
            written_ok = check_written(work, given, writes, "--update" in flags)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    actual_out, actual_err = TIME_USED.sub(b"", proc.stdout), proc.stderr
    if not os.path.exists(base + ".whole"):
        actual_out, expected_out = after_startup_out(actual_out), after_startup_out(expected_out)
        actual_err, expected_err = after_startup_err(actual_err), after_startup_err(expected_err)

    ok = written_ok
    if actual_out != expected_out:
        ok = False
        show_diff("stdout", expected_out, actual_out)
    if actual_err != expected_err:
        ok = False
        show_diff("stderr", expected_err, actual_err)
    if proc.returncode != expected_rc:
        ok = False
        print(f"exit status: expected {expected_rc}, got {proc.returncode}")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
