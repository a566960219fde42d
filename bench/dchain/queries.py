# queries.vyr in CPython: star, closure, rstar and rclosure of every cell of
# the path, each a walk with a visited set along one relation; the sizes
# are summed.
from complex import path

FACES, RFACES, COFACES, RCOFACES = 1, 2, 3, 4


def walk(cx, u, rel):
    seen = {u}
    frontier = [u]
    while frontier:
        nxt = []
        for x in frontier:
            for y in cx[x][rel]:
                if y not in seen:
                    seen.add(y)
                    nxt.append(y)
        frontier = nxt
    return seen


cx, _ = path(50000)
total = 0
for u in cx:
    total += len(walk(cx, u, COFACES)) + len(walk(cx, u, FACES)) + len(walk(cx, u, RCOFACES)) + len(walk(cx, u, RFACES))
print(total)
