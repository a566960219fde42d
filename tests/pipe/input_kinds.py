#!/usr/bin/env python3
"""The same input read from a file, from a pipe and from a pipe fed slowly.

From a regular file the line editor reads blocks and gives back what follows
the line; from a pipe it reads a byte at a time.  Either way the program's
own readers of standard input (a process started by system, the "stdin"
channel) must find the bytes after the sentence that reads them, and the
interpreter's standard output and error must be the same bytes.  The slow
feed hands the input over a few bytes at a time, so that reads end in the
middle of lines and of sentences.
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = [os.path.join(HERE, "..", "vyr", "loop", name + ".vyr")
           for name in ("shared_input", "stdin_channel", "stdin_channel_end", "piped_line_editor",
                        "piped_deep_brackets", "no_final_newline")]


def env():
    return dict(os.environ, VYR_SEED="1")


def from_file(binary, path, d):
    with open(path, "rb") as f:
        p = subprocess.run(["vyr"], executable=binary, stdin=f, cwd=d, env=env(), capture_output=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def from_pipe(binary, data, d, step=None):
    proc = subprocess.Popen(["vyr"], executable=binary, cwd=d, env=env(), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def feed():
        try:
            if step is None:
                proc.stdin.write(data)
            else:
                for i in range(0, len(data), step):
                    proc.stdin.write(data[i:i + step])
                    proc.stdin.flush()
                    time.sleep(0.002)
            proc.stdin.close()
        except BrokenPipeError:
            pass

    got = {}

    def drain(name, stream):
        got[name] = stream.read()

    threads = [threading.Thread(target=feed), threading.Thread(target=drain, args=("out", proc.stdout)),
               threading.Thread(target=drain, args=("err", proc.stderr))]
    for t in threads:
        t.start()
    status = proc.wait(timeout=60)
    for t in threads:
        t.join()
    return status, got["out"], got["err"]


def main():
    binary = os.path.abspath(sys.argv[1])
    ok = True
    for path in SCRIPTS:
        with open(path, "rb") as f:
            data = f.read()
        with tempfile.TemporaryDirectory(prefix="vyr-input-") as d:
            want = from_file(binary, path, d)
            for how, got in (("a pipe", from_pipe(binary, data, d)),
                             ("a slow pipe", from_pipe(binary, data, d, step=7))):
                if got != want:
                    ok = False
                    print("%s through %s: not what the file gives" % (os.path.basename(path), how))
                    for name, a, b in (("status", want[0], got[0]), ("stdout", want[1], got[1]),
                                       ("stderr", want[2], got[2])):
                        if a != b:
                            print("  %s: file %r\n  %s: pipe %r" % (name, a[-300:] if name != "status" else a,
                                                                 name, b[-300:] if name != "status" else b))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
