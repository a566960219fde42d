# transform.vyr in CPython: 1 on every cell of the path; an application
# scans the vertices up the uids and pairs each free one with the free
# vertex its edge leads to (x + y on the first, y on the second); ten
# applications, each building a new dict, then the sum.  The number of
# edges and of applications may be given (default 50000 and 10).
import sys

from complex import path

EDGES = int(sys.argv[1]) if len(sys.argv) > 1 else 50000
APPLICATIONS = int(sys.argv[2]) if len(sys.argv) > 2 else 10
cx, _ = path(EDGES)
vertices = sorted(u for u, c in cx.items() if c[0] == 0)
chain = {u: 1 for u in cx}


def step(chain):
    out = dict(chain)
    used = set()
    for x in vertices:
        if x in used:
            continue
        for e in sorted(cx[x][3]):
            ys = [y for y in sorted(cx[e][1]) if y != x and y in chain and y not in used]
            if ys:
                y = ys[0]
                out[x] = chain[x] + chain[y]
                used.add(x)
                used.add(y)
                break
    return out


for _ in range(APPLICATIONS):
    chain = step(chain)
print(sum(chain.values()))
