# Every square of an n x n grid surface split in four triangles, as
# split.vyr does it through a quasi-manifold patch, the same way: a map of
# darts with four involutions, the normal form (smallest dart) of every
# cell, one table per dimension; each square is matched (consumed, its
# faces and cofaces used), its right-hand side computed from the square's
# edges in the order of a walk round it and their common vertices, then
# the rewriting: the darts of no consumed square are copied, each instance
# builds its table of new and old cells (old ones with the cells sharing a
# dart with them that are not consumed), its chains vertex-edge-face-
# volume, a dart per chain, sewn pairwise where two chains differ in one
# cell and across instances through the dart an earlier one left open on
# the same three old cells; the new map's normal forms and tables last.
# The number of cells of the result is printed.  Arguments: n (default
# 50), and "build" to stop after the grid's quasi-manifold.
import sys

N = int(sys.argv[1]) if len(sys.argv) > 1 else 50
# "build": the grid and its quasi-manifold only, their number of cells.
BUILD_ONLY = len(sys.argv) > 2 and sys.argv[2] == "build"
ORBIT = [(1, 2, 3), (0, 2, 3), (0, 1, 3), (0, 1, 2)]


class Map:
    def __init__(self):
        self.alpha = [[], [], [], []]

    def new_dart(self):
        d = len(self.alpha[0])
        for a in self.alpha:
            a.append(d)
        return d

    def sew(self, a, b, i):
        al = self.alpha[i]
        if al[a] == a and al[b] == b:
            al[a], al[b] = b, a

    def free(self, d, i):
        return self.alpha[i][d] == d

    def walk(self, d, invols):
        # The orbit of d, in the order a search from d meets it.
        seen = {d}
        order = [d]
        k = 0
        while k < len(order):
            x = order[k]
            k += 1
            for i in invols:
                y = self.alpha[i][x]
                if y not in seen:
                    seen.add(y)
                    order.append(y)
        return order

    def face_walk(self, d):
        # Round a face, alternating alpha0 and alpha1.
        order, x, i = [d], self.alpha[0][d], 0
        while x != d:
            order.append(x)
            i = 1 - i
            x = self.alpha[i][x]
        return order

    def normal_forms(self):
        nd = len(self.alpha[0])
        nf = []
        for k in range(4):
            low = [-1] * nd
            for d in range(nd):
                if low[d] < 0:
                    orb = self.walk(d, ORBIT[k])
                    m = min(orb)
                    for x in orb:
                        low[x] = m
            nf.append(low)
        return nf


def grid(n):
    # Square (i, j) has 8 darts: side s (bottom, right, top, left) holds
    # darts 2s (at its first corner, counterclockwise) and 2s + 1.
    g = Map()
    base = []
    for s in range(n * n):
        b = len(g.alpha[0])
        base.append(b)
        for _ in range(8):
            g.new_dart()
        for side in range(4):
            g.sew(b + 2 * side, b + 2 * side + 1, 0)
            g.sew(b + 2 * side + 1, b + (2 * side + 2) % 8, 1)
    for i in range(n):
        for j in range(n):
            b = base[i * n + j]
            if i + 1 < n:  # top side with the bottom side of the square above
                c = base[(i + 1) * n + j]
                g.sew(b + 4, c + 1, 2)
                g.sew(b + 5, c + 0, 2)
            if j + 1 < n:  # right side with the left side of the square on the right
                c = base[i * n + j + 1]
                g.sew(b + 2, c + 7, 2)
                g.sew(b + 3, c + 6, 2)
    return g


class Rewrite:
    def __init__(self, g, nf, tables, deleted):
        self.g, self.nf, self.tables, self.deleted = g, nf, tables, deleted
        self.g2 = Map()
        self.bound = []  # (dart, dim, value) written by the instances
        self.assoc = {}

    def icells(self, cell, d):
        dim, dart = cell
        met, seen = [], set()
        if d == dim:
            return [cell]
        for x in self.g.walk(dart, ORBIT[dim]):
            k = self.nf[d][x]
            if k not in seen:
                seen.add(k)
                met.append((d, k))
        met.reverse()
        return met

    def instance(self, spec, copies):
        slots = [[], [], [], []]  # [is_new, name or cell, faces, cofaces, value]
        index = [{}, {}, {}, {}]

        def include(k, key, new, value=None):
            i = index[k].get((new, key))
            if i is None:
                i = len(slots[k])
                index[k][(new, key)] = i
                slots[k].append([new, key, [], [], value])
            return i

        def link(k, a, b):
            if b not in slots[k][a][3]:
                slots[k][a][3].append(b)
            if a not in slots[k + 1][b][2]:
                slots[k + 1][b][2].append(a)

        def fcf(k, c, e):
            if k < 3:
                for y in self.icells(c, k + 1):
                    i = index[k + 1].get((False, y))
                    if i is not None:
                        link(k, e, i)
            if k == 3:
                for z in slots[2]:
                    if not z[0] and self.nf[3][z[1][1]] == c[1]:
                        link(2, index[2][(False, z[1])], e)
            elif k > 0:
                for z in self.icells(c, k - 1):
                    i = index[k - 1].get((False, z))
                    if i is not None:
                        link(k - 1, i, e)

        def old_with_aic(k, c):
            e = include(k, c, False)
            for j in range(4):
                if c[0] < 3 or j == 3:
                    for x in self.icells(c, j):
                        if x not in self.deleted:
                            fcf(j, x, include(j, x, False))
            return e

        def relation(k, x):
            return include(k, x, True) if isinstance(x, str) else old_with_aic(k, x)

        for name, k, faces, cofaces, value in spec:
            a = include(k, name, True)
            slots[k][a][4] = value
            if k:
                for x in faces:
                    link(k - 1, relation(k - 1, x), a)
            if k != 3:
                for z in cofaces:
                    link(k, a, relation(k + 1, z))

        def eligible(c, k):
            if c[0]:
                return True
            return bool(c[3]) if k == 0 else bool(c[2]) if k == 3 else bool(c[2]) and bool(c[3])

        chains = [dict(), dict(), dict(), dict()]
        listed0 = []
        for k in (3, 2, 1, 0):
            listed = []
            for i, c in enumerate(slots[k]):
                if not eligible(c, k):
                    continue
                if not c[3]:
                    found = [[i]]
                else:
                    found = [[i] + ch for j in c[3] if k < 3 and j in chains[k + 1] for ch in chains[k + 1][j]]
                    found.reverse()
                chains[k][i] = found
                listed.append(i)
            listed.reverse()
            if k == 0:
                listed0 = listed
        news, olds = [], []
        for i in listed0:
            for ch in chains[0][i]:
                if len(ch) != 4:
                    raise ValueError("chem length <> 4")
                if all(not slots[k][ch[k]][0] for k in range(4)):
                    v = slots[0][ch[0]][1][1]
                    keys = [slots[k][ch[k]][1][1] for k in (1, 2, 3)]
                    for x in self.g.walk(v, ORBIT[0]):
                        if x in copies and [self.nf[k][x] for k in (1, 2, 3)] == keys:
                            olds.append((ch, copies[x]))
                            break
                    continue
                news.append((ch, self.g2.new_dart()))
        news.reverse()
        olds.reverse()
        for a in range(len(news)):
            for b in news[a + 1:] + olds:
                self.cmp(news[a], b)
        opened = []
        for ch, d in news:
            fresh = [k for k in range(4) if slots[k][ch[k]][0]]
            if len(fresh) != 1:
                continue
            i = fresh[0]
            tr = tuple(slots[k][ch[k]][1] for k in range(4) if k != i)
            l = self.assoc.setdefault(tr, [])
            if not l:
                opened.append((tr, d))
            elif len(l) == 1:
                if not (self.g2.free(l[0], i) and self.g2.free(d, i)):
                    raise ValueError("not a gmap (1)")
                self.g2.sew(l[0], d, i)
                l.append(d)
            else:
                raise ValueError("not a gmap (2)")
        for tr, d in reversed(opened):
            self.assoc[tr].append(d)
        # The values, each table cell once.
        done = set()
        for ch, d in news + olds:
            for k in range(4):
                if (k, ch[k]) in done:
                    continue
                done.add((k, ch[k]))
                c = slots[k][ch[k]]
                self.bound.append((d, k, c[4] if c[0] else self.tables[k][c[1][1]]))

    def cmp(self, a, b):
        (p1, d1), (p2, d2) = a, b
        for i in range(4):
            if p1[i] != p2[i]:
                if p1[i + 1:] == p2[i + 1:]:
                    if not (self.g2.free(d1, i) and self.g2.free(d2, i)):
                        raise ValueError("cmp_dart: not a gmap")
                    self.g2.sew(d1, d2, i)
                return
        raise ValueError("equal darts")


def main():
    g = grid(N)
    nf = g.normal_forms()
    tables = [dict.fromkeys(sorted(set(nf[k])), k) for k in range(4)]
    if BUILD_ONLY:
        print(sum(len(t) for t in tables))
        return
    # Matching: every square, consumed, its faces and cofaces used.
    used = {}
    specs, deleted = [], set()
    for f in tables[2]:
        face = (2, f)
        deleted.add(face)
        walk = g.face_walk(f)
        for d in (1, 0, 3):
            for x in {nf[d][y] for y in walk}:
                used.setdefault((d, x), []).append(face)
        # The right-hand side: the edges in the order of a walk round the
        # square, reversed; their common vertices; the new cells.
        es, seen = [], set()
        for y in walk:
            if nf[1][y] not in seen:
                seen.add(nf[1][y])
                es.append(y)
        es.reverse()
        vertices = [{nf[0][z] for z in g.walk(e, ORBIT[1])} for e in es]
        u = [(0, (vertices[k] & vertices[(k + 1) % 4]).pop()) for k in range(4)]
        x = [(1, nf[1][e]) for e in es]
        o = (3, nf[3][f])
        spec = [("m", 0, [], [], 0)]
        spec += [("h%d" % k, 1, ["m", u[k]], [], 1) for k in range(4)]
        spec += [("t%d" % k, 2, [x[(k + 1) % 4], "h%d" % k, "h%d" % ((k + 1) % 4)], [o], 2) for k in range(4)]
        specs.append(spec)
    # The rewriting, the most recent match first.
    w = Rewrite(g, nf, tables, deleted)
    marked = set()
    for (_, f) in deleted:
        marked.update(g.walk(f, ORBIT[2]))
    copies = {}
    for d in range(len(g.alpha[0])):
        if d not in marked:
            copies[d] = w.g2.new_dart()
    for d, c in copies.items():
        for i in range(4):
            y = g.alpha[i][d]
            if y != d and y in copies:
                w.g2.sew(c, copies[y], i)
    for spec in reversed(specs):
        w.instance(spec, copies)
    nf2 = w.g2.normal_forms()
    result = [{}, {}, {}, {}]
    for d, c in copies.items():
        for k in range(4):
            if (k, nf[k][d]) not in deleted:
                result[k][nf2[k][c]] = tables[k][nf[k][d]]
    for d, k, v in w.bound:
        result[k][nf2[k][d]] = v
    print(sum(len(t) for t in result))


if __name__ == "__main__":
    main()
