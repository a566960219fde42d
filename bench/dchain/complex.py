# The directed complex of the dchain benchmarks written plainly: a dict
# from uid to the cell's record (dim and its four incidence sets), cells
# made edge by edge with the dimension checks and the mirrored incidences,
# the path of 50000 edges from one vertex.  Imported by the three peers.

counter = 0


def fresh():
    global counter
    counter += 1
    return counter


def new_vertex(cx):
    u = fresh()
    cx[u] = [0, set(), set(), set(), set()]
    return u


def new_edge(cx, a, b):
    for x in (b, a):
        if cx[x][0] != 0:
            raise ValueError("dimension mismatch")
    u = fresh()
    cx[u] = [1, {b}, {a}, set(), set()]
    cx[b][4].add(u)
    cx[a][3].add(u)
    return u


def path(n):
    cx = {}
    v = new_vertex(cx)
    for _ in range(n):
        w = new_vertex(cx)
        new_edge(cx, v, w)
        v = w
    return cx, v
