# The cartesian product of two paths of 999 cells each (500 vertices and 499
# edges), as achain_product.vyr does: cells with their face and coface
# lists, a product cell per pair linked to the products of its faces; the
# number of cells is printed.
class Cell:
    __slots__ = ("uid", "dim", "faces", "cofaces", "modifiable")
    count = 0

    def __init__(self, dim, faces):
        Cell.count += 1
        self.uid, self.dim, self.faces, self.cofaces, self.modifiable = Cell.count, dim, faces, [], True
        for f in faces:
            if self not in f.cofaces:
                f.cofaces.insert(0, self)


def path(m):
    chain = {}
    prev = None
    for x in range(m):
        v = Cell(0, [])
        chain[v.uid] = (v, x)
        if prev is not None:
            e = Cell(1, [v, prev])
            chain[e.uid] = (e, {"vi": prev, "vj": v})
        prev = v
    return chain


p, q = path(500), path(500)
table = {}
for ca, va in p.values():
    for cb, vb in q.values():
        table[(ca.uid, cb.uid)] = (Cell(ca.dim + cb.dim, []), 0)
for (a, b), (c, _) in table.items():
    ca, cb = p[a][0], q[b][0]
    for x in ca.faces:
        f = table[(x.uid, b)][0]
        c.faces.insert(0, f)
        f.cofaces.insert(0, c)
    for z in cb.faces:
        f = table[(a, z.uid)][0]
        c.faces.insert(0, f)
        f.cofaces.insert(0, c)
product = {c.uid: (c, w) for c, w in table.values()}
print(len(product))
