# The chain of a path made from a list of 10^6 integers, as achain_path.vyr
# does: cells with their face and coface lists in a table by uid, a vertex
# per element, an edge per two consecutive ones whose coefficient is the
# record {vi, vj}; the number of cells is printed.
class Cell:
    __slots__ = ("uid", "dim", "faces", "cofaces", "modifiable")
    count = 0

    def __init__(self, dim, faces):
        Cell.count += 1
        self.uid, self.dim, self.faces, self.cofaces, self.modifiable = Cell.count, dim, faces, [], True
        for f in faces:
            if self not in f.cofaces:
                f.cofaces.insert(0, self)


def freeze(c):
    stack = [c]
    while stack:
        x = stack.pop()
        if x.modifiable:
            x.modifiable = False
            stack.extend(reversed(x.cofaces))
            stack.extend(reversed(x.faces))


chain = {}
prev = None
for x in range(1000000):
    v = Cell(0, [])
    freeze(v)
    chain[v.uid] = (v, x)
    if prev is not None:
        e = Cell(1, [v, prev])
        freeze(e)
        chain[e.uid] = (e, {"vi": prev, "vj": v})
    prev = v
print(len(chain))
