#!/usr/bin/env python3
"""Drives the interpreter through a pseudo-terminal, as a person would.

Each scenario starts build/vyr on a fresh pseudo-terminal in an empty
directory, types keys, and checks what the terminal shows and what the
interpreter evaluated; after the program ends, the terminal's attributes
must be those it had before.
"""
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time


class Session:
    def __init__(self, binary):
        self.dir = tempfile.mkdtemp(prefix="vyr-pty-")
        self.fd, self.slave = pty.openpty()
        # The terminal as it was before the program started.
        self.initial = attributes(self.slave)
        env = dict(os.environ, VYR_SEED="1")
        env.pop("LC_CTYPE", None)
        self.proc = subprocess.Popen(["vyr"], executable=binary, cwd=self.dir, env=env, stdin=self.slave,
                                     stdout=self.slave, stderr=self.slave, start_new_session=True)
        self.pid = self.proc.pid
        self.out = b""

    def read_until(self, marker, timeout=10.0):
        deadline = time.time() + timeout
        while marker not in self.out:
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError("timed out waiting for %r; got %r" % (marker, self.out[-400:]))
            r, _, _ = select.select([self.fd], [], [], left)
            if r:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    raise AssertionError("the program ended before %r; got %r" % (marker, self.out[-400:]))
                if not chunk:
                    raise AssertionError("end of output before %r" % marker)
                self.out += chunk
        return self.out

    def prompt(self, count):
        # Waits for the count-th prompt since the start.
        deadline = time.time() + 10
        while self.out.count(b"vyr> ") < count:
            self.read_until(b"vyr> ", timeout=max(0.1, deadline - time.time()))
            if self.out.count(b"vyr> ") < count:
                self.read_more(0.2)

    def read_more(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    return
                if not chunk:
                    return
                self.out += chunk

    def type(self, keys):
        os.write(self.fd, keys)

    def wait(self, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.read_more(0.05)
            status = self.proc.poll()
            if status is not None:
                return status
        self.proc.kill()
        raise AssertionError("the program did not end")

    def restored(self):
        return attributes(self.slave) == self.initial


def attributes(fd):
    a = termios.tcgetattr(fd)
    return a[:6]  # flags and speeds; control characters may legitimately differ


def check(name, cond, detail=""):
    if not cond:
        print("FAIL %s %s" % (name, detail))
        return False
    print("ok   %s" % name)
    return True


def scenario_edit_and_eval(binary):
    s = Session(binary)
    s.prompt(1)
    ok = True
    # Typing, moving to the start with Ctrl-A and inserting.
    s.type(b"+ 2;;" + b"\x01" + b"40 " + b"\r")
    s.prompt(2)
    ok &= check("edited line is evaluated", b"42" in s.out, repr(s.out[-200:]))
    # History: Ctrl-P recalls the previous line.
    s.type(b"\x10\r")
    s.prompt(3)
    ok &= check("history recall", s.out.count(b"42") >= 2, repr(s.out[-200:]))
    # Ctrl-C with text before the cursor empties the line.
    s.type(b"garbage\x03" + b"7;;\r")
    s.prompt(4)
    ok &= check("Ctrl-C empties the line", b"\n7" in s.out.replace(b"\r", b""), repr(s.out[-200:]))
    # Completion with Escape then Tab of a keyword.
    s.type(b"tru\x1b\t;;\r")
    s.prompt(5)
    ok &= check("completion inserts the word", b"true" in s.out, repr(s.out[-200:]))
    # Ctrl-D on an empty line ends the input.
    s.type(b"\x04")
    status = s.wait()
    ok &= check("Ctrl-D ends with status 0", status == 0, str(status))
    ok &= check("Good bye", b"Good bye." in s.out)
    ok &= check("terminal restored after the end of input", s.restored())
    return ok


def scenario_signal(binary):
    s = Session(binary)
    s.prompt(1)
    s.type(b"1 +")  # in the middle of editing: the terminal is raw
    s.read_more(0.3)
    ok = check("raw while editing", not s.restored())
    os.kill(s.pid, signal.SIGTERM)
    s.wait()
    return ok & check("terminal restored after a signal", s.restored())


def scenario_exits(binary):
    ok = True
    for keys, expected in [(b"exit(3);;\r", 3), (b"!quit;;\r", 0), (b"!!(false);;\r", 1)]:
        s = Session(binary)
        s.prompt(1)
        s.type(keys)
        status = s.wait()
        ok &= check("status %d after %r" % (expected, keys), status == expected, str(status))
        ok &= check("terminal restored after %r" % keys, s.restored())
    return ok


def main():
    binary = os.path.abspath(sys.argv[1])
    ok = scenario_edit_and_eval(binary)
    ok &= scenario_signal(binary)
    ok &= scenario_exits(binary)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
