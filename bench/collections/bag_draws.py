# A bag of 10^5 random draws among 100 symbols, built one draw at a time
# (a dictionary of counts), as bag_draws.vyr does; its size and number of
# distinct symbols checked.
import random

names = list(map(lambda i: "s" + str(i), range(100)))
b = {}
for _ in range(100000):
    x = names[random.randrange(100)]
    b[x] = b.get(x, 0) + 1
print(str(sum(b.values()) == 100000 and len(b) == 100).lower())
