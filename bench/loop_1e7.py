# CPython counterpart of BM_WhileLoop1e7 in bench_eval.cpp: a counting while
# loop of 10^7 iterations over a global variable.
import time

i = 0


def run():
    global i
    i = 0
    while i < 10000000:
        i = i + 1
    return i


t0 = time.process_time()
r = run()
t1 = time.process_time()
assert r == 10000000
print(f"while loop of 10^7: {1000 * (t1 - t0):.1f} ms")
