# One step of N particles on a torus of L x L cells of side 1, as
# gas*.vyr runs it: the particles are placed one by one on a grid of cells
# of side the radius, each finding its neighbours in the 3 x 3 cells around
# its own (distance strictly below 1, across the seams by the shortest
# way), then every particle is moved and all are placed again.  The total
# length of the neighbour lists is printed.
import math
import sys

N = int(sys.argv[1])
L = int(sys.argv[2])
R = 1.0


def norm(x):
    return math.fmod(math.fmod(x, L * R) + L * R, L * R)


def diff(a, b):
    d = b - a
    return min(abs(d), abs(d + L * R), abs(d - L * R))


def build(points):
    grid = {}
    coords = []
    nbrs = []
    for (x, y) in points:
        x, y = norm(x), norm(y)
        cx, cy = int(math.floor(x * (1.0 / R))) % L, int(math.floor(y * (1.0 / R))) % L
        mine = []
        for gx in sorted({(cx - 1) % L, cx, (cx + 1) % L}, key=[(cx - 1) % L, cx, (cx + 1) % L].index):
            for gy in sorted({(cy - 1) % L, cy, (cy + 1) % L}, key=[(cy - 1) % L, cy, (cy + 1) % L].index):
                for j in grid.get((gx, gy), ()):
                    ax, ay = coords[j]
                    dx, dy = diff(ax, x), diff(ay, y)
                    if dx * dx + dy * dy < R * R:
                        mine.append(j)
        n = len(coords)
        for j in mine:
            nbrs[j].insert(0, n)
        grid.setdefault((cx, cy), []).insert(0, n)
        coords.append((x, y))
        nbrs.append(mine)
    return coords, nbrs


def frac(x):
    return x - math.floor(x)


points = [(L * frac(i * 0.6180339887498949), L * frac(i * 0.41421356237309503)) for i in range(N)]
coords, nbrs = build(points)
moved = [(p[0] + 0.3, p[1] + 0.2) for p in reversed(points)]
coords, nbrs = build(moved)
print(sum(len(l) for l in nbrs))
