# qmfify of the chain of a 100 x 100 grid complex, as qmf_qmfify.vyr does:
# the cells with their coface lists, a dart per flag (vertex, edge, square),
# the involutions alpha 0, 1, 2 linking the flags that differ in one cell
# only, the normal form of every cell (its smallest dart) and one table per
# dimension from normal form to value; the number of cells held is printed.
N = 100


def build(n):
    vid = lambda i, j: i * (n + 1) + j
    nv = (n + 1) * (n + 1)
    edges = [(vid(i, j), vid(i, j + 1)) for i in range(n + 1) for j in range(n)]
    nh = len(edges)
    edges += [(vid(i, j), vid(i + 1, j)) for i in range(n) for j in range(n + 1)]
    squares = [(i * n + j, nh + i * (n + 1) + j + 1, (i + 1) * n + j, nh + i * (n + 1) + j)
               for i in range(n) for j in range(n)]
    vco = [[] for _ in range(nv)]
    eco = [[] for _ in edges]
    for e, (a, b) in enumerate(edges):
        vco[a].append(e)
        vco[b].append(e)
    for s, fs in enumerate(squares):
        for e in fs:
            eco[e].append(s)
    # The flags, from each vertex up through its cofaces.
    flags = [(w, e, s) for w in range(nv) for e in vco[w] for s in eco[e]]
    nd = len(flags)
    alpha = [list(range(nd)) for _ in range(3)]
    for i in range(3):
        groups = {}
        for d, f in enumerate(flags):
            groups.setdefault(f[:i] + f[i + 1:], []).append(d)
        for g in groups.values():
            if len(g) > 2:
                raise ValueError("not representable")
            if len(g) == 2:
                a, b = g
                alpha[i][a], alpha[i][b] = b, a
    # The normal forms: the smallest dart of each orbit, per dimension (the
    # orbit of a k-cell is made by the involutions other than alpha k).
    orbit_of = [(1, 2), (0, 2), (0, 1), (0, 1, 2)]
    nf = []
    for k in range(4):
        low = [-1] * nd
        for d in range(nd):
            if low[d] < 0:
                orb = orbit(alpha, orbit_of[k], d)
                m = min(orb)
                for x in orb:
                    low[x] = m
        nf.append(low)
    # The tables, each cell at the dart of the last flag through it.
    dart_of = [{}, {}, {}]
    for d, f in enumerate(flags):
        for k in range(3):
            dart_of[k][f[k]] = d
    tables = [{}, {}, {}, {}]
    for w in range(nv):
        tables[0][nf[0][dart_of[0][w]]] = w
    for e in range(len(edges)):
        tables[1][nf[1][dart_of[1][e]]] = 1
    for s in range(len(squares)):
        tables[2][nf[2][dart_of[2][s]]] = 2
    return alpha, orbit_of, nf, tables


def orbit(alpha, invols, d):
    seen = {d}
    stack = [d]
    while stack:
        x = stack.pop()
        for i in invols:
            y = alpha[i][x]
            if y not in seen:
                seen.add(y)
                stack.append(y)
    return seen


if __name__ == "__main__":
    _, _, _, tables = build(N)
    print(sum(len(t) for t in tables))
