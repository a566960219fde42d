# transform.vyr in CPython: 1 on every cell of the path; an application
# scans the vertices up the uids and pairs each free one with the free
# vertex its edge leads to (x + y on the first, y on the second); ten
# applications, each building a new dict, then the sum.
from complex import path

cx, _ = path(50000)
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


for _ in range(10):
    chain = step(chain)
print(sum(chain.values()))
