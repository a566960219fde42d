# A chain grown from its front a cell at a time, 10^5 times, as
# achain_front.vyr does: ch becomes the sum of the chain of one new vertex
# and ch, whose cells go into ch's table by uid, a cell of both summing its
# coefficients; the number of cells is printed.
class Cell:
    __slots__ = ("uid", "dim", "faces", "cofaces", "modifiable")
    count = 0

    def __init__(self, dim, faces):
        Cell.count += 1
        self.uid, self.dim, self.faces, self.cofaces, self.modifiable = Cell.count, dim, faces, [], True


def freeze(c):
    stack = [c]
    while stack:
        x = stack.pop()
        if x.modifiable:
            x.modifiable = False
            stack.extend(reversed(x.cofaces))
            stack.extend(reversed(x.faces))


def add_into(t, c):
    for uid, (cell, x) in c.items():
        if uid in t:
            t[uid] = (cell, t[uid][1] + x)
        else:
            freeze(cell)
            t[uid] = (cell, x)


ch = {}
for i in range(100000):
    v = Cell(0, [])
    freeze(v)
    add_into(ch, {v.uid: (v, i)})
print(len(ch))
