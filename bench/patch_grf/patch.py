"""The patch of patch.vyr over a labelled graph of n nodes (argv[1], default
10000) applied reps times (argv[2], default 10), written the way the
interpreter does it: the graph as sorted labels with one neighbour array,
positions numbered edges first then nodes, one usage state per position,
each rule searching again from its first position not yet consumed until
no candidate matches (the dimension guard is the range searched), the
right-hand side called on each match, then the result built in one pass
from the matches (a node keeps its first defined value, the edges go to
their targets in label order).  Prints the size and the sum of values."""

import sys

FREE, FILTERED, USED = 0, 1, 2


def build(n):
    names = ["n%d" % (i + 1) for i in range(n)]
    specs = [(names[i], i, (names[(i + 1) % n], names[(i * 7 + 3) % n])) for i in range(n)]
    specs.sort(key=lambda s: s[0].encode())
    labels = [s[0] for s in specs]
    index = {l: k for k, l in enumerate(labels)}
    first, targets = [0], []
    for s in specs:
        targets.extend(index[m] for m in s[2])
        first.append(len(targets))
    return labels, first, targets, [s[1] for s in specs]


def patch(graph, rules):
    labels, first, targets, data = graph
    n, s = len(labels), len(targets)
    state = [FREE] * (n + s)
    batch = []
    for dim, rhs in rules:
        lo, hi = (s, n + s) if dim == 0 else (0, s)
        fresh = lo
        while True:
            while fresh < hi and state[fresh] == FILTERED:
                fresh += 1
            found = -1
            for p in range(fresh, hi):
                if state[p] == FREE:
                    found = p
                    break
            if found < 0:
                break
            state[found] = FILTERED
            if found < s:
                t = s + targets[found]
                if state[t] != FILTERED:
                    state[t] = USED
            value = data[found - s] if found >= s else None
            batch.append((found, rhs(value)))
    values, named, links = [None] * n, [False] * n, []
    src = [0] * s
    for i in range(n):
        for e in range(first[i], first[i + 1]):
            src[e] = i
    for p, v in reversed(batch):
        if p < s:
            i, j = src[p], targets[p]
            named[i] = named[j] = True
            links.append((i, j))
        else:
            i = p - s
            named[i] = True
            if values[i] is None:
                values[i] = v
            elif v is not None and v != values[i]:
                raise ValueError("two differents values on the same node")
    rank, new_labels, new_data = [-1] * n, [], []
    for i in range(n):
        if named[i]:
            rank[i] = len(new_labels)
            new_labels.append(labels[i])
            new_data.append(values[i])
    adj = [[] for _ in new_labels]
    for i, j in links:
        adj[rank[i]].append(rank[j])
    new_first, new_targets = [0], []
    for l in adj:
        l.sort()
        new_targets.extend(l)
        new_first.append(len(new_targets))
    return new_labels, new_first, new_targets, new_data


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
    g = build(n)
    rules = [(0, lambda x: x * 2), (1, lambda e: 0)]
    reps = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    r = g
    for _ in range(reps):
        r = patch(g, rules)
    print(len(r[0]))
    print(sum(v for v in r[3] if v is not None))


main()
