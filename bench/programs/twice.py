# A higher-order loop: 10^6 calls of twice with a lambda, written as twice.vyr is.
def twice(f, x):
    return f(f(x))


i = 0
s = 0
while i < 1000000:
    s = twice(lambda x: x + 1, s)
    i = i + 1
print(s)
