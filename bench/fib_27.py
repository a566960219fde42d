# CPython counterpart of BM_Fib27 in bench_eval.cpp: naive recursive fib(27).
import time


def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)


t0 = time.process_time()
r = fib(27)
t1 = time.process_time()
assert r == 196418
print(f"fib(27) = {r}: {1000 * (t1 - t0):.1f} ms")
