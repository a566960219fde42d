# The boundary of the chain of the squares of a 500 x 500 grid complex, as
# achain_boundary.vyr does: cells with their face and coface lists, each
# square with the coefficient 1, and the boundary giving every edge the
# coefficients of the squares above it (a list standing for the formal
# combination when two meet); the number of edges in it is printed.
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


n = 500
vs = [Cell(0, []) for _ in range((n + 1) * (n + 1))]


def v(i, j):
    return vs[i * (n + 1) + j]


hs = [Cell(1, [v(k // n, k % n), v(k // n, k % n + 1)]) for k in range((n + 1) * n)]
ws = [Cell(1, [v(k // (n + 1), k % (n + 1)), v(k // (n + 1) + 1, k % (n + 1))]) for k in range(n * (n + 1))]
squares = {}
for k in range(n * n):
    w = (k // n) * (n + 1) + k % n
    s = Cell(2, [hs[k], ws[w + 1], hs[k + n], ws[w]])
    squares[s.uid] = (s, 1)
boundary = {}
for c, x in squares.values():
    for f in c.faces:
        freeze(f)
        if f.uid in boundary:
            y = boundary[f.uid][1]
            boundary[f.uid] = (f, (y if isinstance(y, list) else [y]) + [x])
        else:
            boundary[f.uid] = (f, x)
print(len(boundary))
