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


def main():
    binary, script = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    base = script[:-len(".vyr")]
    args = shlex.split(read(base + ".args").decode("latin-1"))
    expected_out = read(base + ".out")
    expected_err = read(base + ".err")
    expected_rc = int(read(base + ".rc", b"0").strip() or b"0")

    work = tempfile.mkdtemp(prefix="vyr-test-")
    if os.path.isdir(base + ".files"):
        shutil.copytree(base + ".files", work, dirs_exist_ok=True)
    try:
        env = dict(os.environ)
        env["VYR_SEED"] = env.get("VYR_SEED", "1")
        env["VYR_TEST_SOURCE_DIR"] = os.path.dirname(script)
        with open(script, "rb") as stdin:
            proc = subprocess.run(["vyr"] + args, executable=binary, stdin=stdin, cwd=work, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=100)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    actual_out, actual_err = TIME_USED.sub(b"", proc.stdout), proc.stderr
    if not os.path.exists(base + ".whole"):
        actual_out, expected_out = after_startup_out(actual_out), after_startup_out(expected_out)
        actual_err, expected_err = after_startup_err(actual_err), after_startup_err(expected_err)

    ok = True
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
