# A set of 10^5 distinct integers and a bag of 10^5 integers among 1000
# values (a dictionary of counts, each value visited as many times as it is
# held), each folded over ten times with a lambda that counts the multiples
# of three, as coll_fold.vyr does; only the total count is printed.
import functools
import itertools

s = set(map(lambda x: x * 7919 % 100003, range(100000)))
b = {}
for x in range(100000):
    v = x * 7919 % 1000
    b[v] = b.get(v, 0) + 1


def elements(bag):
    return itertools.chain.from_iterable(itertools.repeat(x, m) for x, m in bag.items())


def thirds(c):
    return functools.reduce(lambda acc, x: acc + 1 if x % 3 == 0 else acc, c, 0)


n = functools.reduce(lambda acc, i: acc + thirds(s) + thirds(elements(b)), range(10), 0)
print(n)
