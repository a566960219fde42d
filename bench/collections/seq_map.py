# A lambda mapped over a list of 10^6 integers, as seq_map.vyr does.
s = list(range(1000000))
t = list(map(lambda x: x + 1, s))
print(t[-1])
