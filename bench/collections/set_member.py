# 10^5 distinct integers (a scrambled 0 .. 10^5 - 1) inserted one at a time
# into a set, then each tested for membership, as set_member.vyr does; the
# number of members found is printed.  The number of keys, the prime
# modulus and the multiplier may be given (default 100000, 100003, 7919),
# and then a number of rounds of the whole (default 1).
import sys

N, P, M = (int(a) for a in sys.argv[1:4]) if len(sys.argv) > 3 else (100000, 100003, 7919)
R = int(sys.argv[4]) if len(sys.argv) > 4 else 1
for _ in range(R):
    keys = list(map(lambda x: x * M % P, range(N)))
    s = set()
    for x in reversed(keys):
        s.add(x)
    n = 0
    for x in reversed(keys):
        if x in s:
            n = n + 1
print(n)
