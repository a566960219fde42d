# The peer of define_patch.vyr: 4096 guarded functions and a last one,
# compiled and defined 4 times, then the first that matches applied to
# each of the four values of a graph.
src = "".join("def r%d(x):\n    return x + 1 if x < 0 else None\n" % i for i in range(4096))
src += "def last(x):\n    return x + 1\n"
for _ in range(4):
    env = {}
    exec(compile(src, "rules", "exec"), env)
rules = [env["r%d" % i] for i in range(4096)] + [env["last"]]


def apply(x):
    for r in rules:
        y = r(x)
        if y is not None:
            return y


print(len([apply(x) for x in (0, 1, 2, 5)]))
