# The Gillespie simulation of gillespie.vyr written the same way: the bag
# is a dict from species to count, each event computes every reaction's
# propensity (rate times the ways of taking its molecules), draws a waiting
# time per reaction, and builds the new bag from the old one with the
# reaction that comes first.
import math
import random

RULES = [({"a": 1, "b": 1}, 0.00001, {"c": 1}), ({"c": 1}, 1.0, {"a": 1, "b": 1}), ({"a": 1}, 0.01, {})]


def step(bag, tau):
    best, chosen = math.inf, None
    for need, rate, made in RULES:
        ways = 1
        for s, k in need.items():
            ways *= math.comb(bag.get(s, 0), k)
        a = rate * ways
        u = 1.0 - random.random()
        t = math.log(1.0 / u) / a if a > 0 else math.inf
        if t < best:
            best, chosen = t, (need, made)
    if chosen is None:
        return bag, math.inf
    new = dict(bag)
    need, made = chosen
    for s, k in need.items():
        new[s] -= k
        if new[s] == 0:
            del new[s]
    for s, k in made.items():
        new[s] = new.get(s, 0) + k
    return new, tau + best


def simulate(n):
    """10^5 events from n molecules, half a, half b; prints b + c."""
    random.seed(1)
    bag = {"a": n // 2, "b": n // 2}
    tau = 0.0
    for _ in range(100000):
        bag, tau = step(bag, tau)
    print(bag.get("b", 0) + bag.get("c", 0))


if __name__ == "__main__":
    simulate(100000)
