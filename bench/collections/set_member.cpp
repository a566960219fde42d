// set_member.vyr as a hand-written loop: the scrambled keys inserted one at
// a time into a balanced tree (std::set, as the language's sets are
// balanced trees), then each tested for membership; the number of members
// found is printed.  The number of keys, the prime modulus and the
// multiplier may be given (default 100000, 100003, 7919), and then a number
// of rounds of the whole (default 1).
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

int main(int argc, char** argv) {
    long n = 100000, p = 100003, m = 7919, rounds = 1;
    if (argc > 3) {
        n = std::atol(argv[1]);
        p = std::atol(argv[2]);
        m = std::atol(argv[3]);
    }
    if (argc > 4) rounds = std::atol(argv[4]);
    long found = 0;
    for (long r = 0; r < rounds; ++r) {
        std::vector<long> keys(n);
        for (long x = 0; x < n; ++x) keys[x] = x * m % p;
        std::set<long> s;
        for (long i = n; i-- > 0;) s.insert(keys[i]);
        found = 0;
        for (long i = n; i-- > 0;) found += s.count(keys[i]);
    }
    std::printf("%ld\n", found);
}
