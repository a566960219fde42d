# A lambda mapped over a list of 10^6 integers, as seq_map.vyr does.
print(list(map(lambda x: x + 1, list(range(1000000))))[-1])
