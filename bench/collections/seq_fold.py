# A list of 10^6 integers built from a range, then folded with +, as
# seq_fold.vyr does; the sum printed as VYR's 31-bit ints wrap it.
import functools
import operator

s = list(range(1000000))
total = functools.reduce(operator.add, reversed(s), 0)
print(((total + 2**30) % 2**31) - 2**30)
