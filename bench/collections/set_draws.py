# 10^5 distinct integers (a scrambled 0 .. 10^5 - 1) inserted one at a time
# into a set, then 10^5 elements drawn from it at random, each tested for
# membership, as set_draws.vyr does; a set offers no draw by rank, so the
# draws read a sorted list of its elements.  The number of members drawn is
# printed.
import random

keys = list(map(lambda x: x * 7919 % 100003, range(100000)))
s = set()
for x in reversed(keys):
    s.add(x)
elements = sorted(s)
n = 0
for _ in range(100000):
    if elements[random.randrange(len(elements))] in s:
        n = n + 1
print(n)
