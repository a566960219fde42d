# The incidence queries over every cell of the quasi-manifold of a 100 x 100
# grid complex, as qmf_queries.vyr does: for each cell held, its faces, its
# cofaces and the cells of its dimension sharing a vertex (an edge, for a
# vertex) with it, walked through the orbits of the darts and counted among
# the cells held; the total is printed.
from qmf_qmfify import N, build, orbit


def icells(alpha, orbit_of, nf, dim, d, k):
    found = []
    seen = set()
    for x in orbit(alpha, orbit_of[dim], d):
        c = nf[k][x]
        if c not in seen:
            seen.add(c)
            found.append(c)
    return found


def ccells(alpha, orbit_of, nf, dim, d, k):
    me = nf[dim][d]
    found = []
    seen = {me}
    through = set()
    for x in orbit(alpha, orbit_of[dim], d):
        if nf[k][x] in through:
            continue
        through.add(nf[k][x])
        for y in orbit(alpha, orbit_of[k], x):
            c = nf[dim][y]
            if c not in seen:
                seen.add(c)
                found.append(c)
    return found


def main():
    alpha, orbit_of, nf, tables = build(N)
    held = lambda k, cells: sum(1 for c in cells if c in tables[k]) if 0 <= k <= 3 and tables[k] else 0
    total = 0
    for dim in range(4):
        for d in list(tables[dim]):
            if dim > 0:
                total += held(dim - 1, icells(alpha, orbit_of, nf, dim, d, dim - 1))
            if dim < 3 and tables[dim + 1]:
                total += held(dim + 1, icells(alpha, orbit_of, nf, dim, d, dim + 1))
            k = 1 if dim == 0 else 0
            total += held(dim, ccells(alpha, orbit_of, nf, dim, d, k))
    print(total)


if __name__ == "__main__":
    main()
