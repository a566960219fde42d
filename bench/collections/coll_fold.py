# A set of 10^5 distinct integers and a bag of 10^5 integers among 1000
# values (a dictionary of counts), each folded over ten times by a step that
# counts the multiples of three, as coll_fold.vyr does.
s = set(map(lambda x: x * 7919 % 100003, range(100000)))
b = {}
for x in range(100000):
    v = x * 7919 % 1000
    b[v] = b.get(v, 0) + 1


def thirds_set(c):
    acc = 0
    for x in c:
        acc = acc + 1 if x % 3 == 0 else acc
    return acc


def thirds_bag(c):
    acc = 0
    for x, m in c.items():
        for _ in range(m):
            acc = acc + 1 if x % 3 == 0 else acc
    return acc


n = 0
for i in range(10):
    n = n + thirds_set(s) + thirds_bag(b)
print(n)
