# 10^6 random integers sorted with a comparison function, as seq_sort.vyr
# does; the check walks the result the same way.
import functools
import random

s = list(map(lambda x: random.randrange(1000000), range(1000000)))
t = sorted(s, key=functools.cmp_to_key(lambda a, b: a - b))
print(str(all(map(lambda i: t[i] <= t[i + 1], range(999999)))).lower())
