# 10^5 distinct integers (a scrambled 0 .. 10^5 - 1) inserted one at a time
# into a set, then each tested for membership, as set_member.vyr does; the
# number of members found is printed.
keys = list(map(lambda x: x * 7919 % 100003, range(100000)))
s = set()
for x in reversed(keys):
    s.add(x)
n = 0
for x in reversed(keys):
    if x in s:
        n = n + 1
print(n)
