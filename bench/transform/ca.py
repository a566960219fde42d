# The rule-110 automaton of ca.vyr written the same way: each step computes
# a new list of the cells from each cell and its two neighbours (0 beyond
# the ends), 100 steps over 10^4 cells with one live cell at the right end.
rule = (0, 1, 1, 1, 0, 1, 1, 0)


def step(a):
    n = len(a)
    return [rule[4 * (a[i - 1] if i > 0 else 0) + 2 * a[i] + (a[i + 1] if i < n - 1 else 0)] for i in range(n)]


a = list(map(lambda i: 1 if i == 9999 else 0, range(10000)))
for _ in range(100):
    a = step(a)
print(sum(a))
