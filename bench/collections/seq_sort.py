# 10^6 random integers sorted with a comparison function, then checked
# pairwise, as seq_sort.vyr does.
import functools
import random


def check(t):
    return all(map(lambda i: t[i] <= t[i + 1], range(999999)))


s = list(map(lambda x: random.randrange(1000000), list(range(1000000))))
print(str(check(sorted(s, key=functools.cmp_to_key(lambda a, b: a - b)))).lower())
