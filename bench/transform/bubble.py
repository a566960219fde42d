# A bubble sort of 2000 random integers written as bubble.vyr runs it: one
# application of the rule  x, y / x > y => y, x  scans the list from the
# left, swapping each out-of-order pair it meets and going on after it,
# and the application is repeated until the list no longer changes.
import random


def bubble(s):
    out = []
    i = 0
    n = len(s)
    while i < n:
        if i + 1 < n and s[i] > s[i + 1]:
            out.append(s[i + 1])
            out.append(s[i])
            i += 2
        else:
            out.append(s[i])
            i += 1
    return out


def fixpoint(f, s):
    while True:
        t = f(s)
        if t == s:
            return t
        s = t


def is_sorted(t):
    return all(map(lambda i: t[i] <= t[i + 1], range(1999)))


s = list(map(lambda i: random.randrange(100000), range(2000)))
print(str(is_sorted(fixpoint(bubble, s))).lower())
