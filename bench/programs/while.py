# A while loop of 10^7 steps over a global variable, written as while.vyr is.
i = 0
while i < 10000000:
    i = i + 1
print(i)
