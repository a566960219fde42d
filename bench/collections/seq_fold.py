# A list of 10^6 integers built from a range, then folded with + from the
# last element, as seq_fold.vyr does; the sum printed as VYR's 31-bit ints
# wrap it.
import functools
import operator

total = functools.reduce(operator.add, reversed(list(range(1000000))), 0)
print(((total + 2**30) % 2**31) - 2**30)
