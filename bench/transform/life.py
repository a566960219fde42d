# The Game of Life of life.vyr written the same way: the field is a dict
# from (column, row) to the cell's value, and each generation builds a new
# dict from each cell and the values of its eight neighbours on the torus.
N = 256
DIRS = [(dc, dr) for dc in (-1, 0, 1) for dr in (-1, 0, 1) if (dc, dr) != (0, 0)]


def alive(c, r):
    return 1 if (c * 31 + r * 17 + (c * r) % 7) % 5 == 0 else 0


def life(g):
    new = {}
    for (c, r), x in g.items():
        n = sum(g[((c + dc) % N, (r + dr) % N)] for dc, dr in DIRS)
        new[(c, r)] = 1 if n == 3 or (n == 2 and x == 1) else 0
    return new


g = {(c, r): alive(c, r) for c in range(N) for r in range(N)}
for _ in range(100):
    g = life(g)
print(sum(g.values()))
