-- A higher-order loop: 10^6 calls of twice with a lambda, written as twice.vyr is.
function twice(f, x) return f(f(x)) end
i = 0
s = 0
while i < 1000000 do s = twice(function(x) return x + 1 end, s); i = i + 1 end
print(s)
