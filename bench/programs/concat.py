# A string built by 10^5 concatenations, written as concat.vyr is.
s = ""
i = 0
while i < 100000:
    s = s + "x"
    i = i + 1
print(len(s))
