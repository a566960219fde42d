# The Game of Life of life.vyr written the same way: the field is a dict
# from (column, row) to the cell's value, and each generation builds a new
# dict from each cell and the values of its eight neighbours on the torus.
# The side and the number of generations may be given (default 256 and 100).
import sys

N = int(sys.argv[1]) if len(sys.argv) > 1 else 256
GENERATIONS = int(sys.argv[2]) if len(sys.argv) > 2 else 100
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
for _ in range(GENERATIONS):
    g = life(g)
print(sum(g.values()))
