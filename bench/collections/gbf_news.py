# A field of 256 x 256 points, each bound to x + y, then read back by
# position 10^6 times, row after row, as gbf_news.vyr does with a NEWS
# field: a dict keyed by coordinate pairs; the sum of the values read is
# printed.
f = {}
for x in range(256):
    for y in range(256):
        f[(x, y)] = x + y
s = 0
for i in range(1000000):
    s = s + f[(i // 256 % 256, i % 256)]
print(s)
