# A list of 10^6 integers built from a range, then folded with a lambda
# that adds, from the last element, as seq_fold.vyr does; the sum printed as
# VYR's 31-bit ints wrap it.
import functools

r = functools.reduce(lambda acc, x: x + acc, reversed(list(range(1000000))), 0)
print(((r + 2**30) % 2**31) - 2**30)
