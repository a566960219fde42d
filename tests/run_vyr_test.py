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
"""
import difflib
import os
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

    ok = True
    if proc.stdout != expected_out:
        ok = False
        show_diff("stdout", expected_out, proc.stdout)
    if proc.stderr != expected_err:
        ok = False
        show_diff("stderr", expected_err, proc.stderr)
    if proc.returncode != expected_rc:
        ok = False
        print(f"exit status: expected {expected_rc}, got {proc.returncode}")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
