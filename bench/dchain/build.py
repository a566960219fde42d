# build.vyr in CPython: the path of 50000 edges, the last vertex's uid.
from complex import path

cx, v = path(50000)
print(v)
