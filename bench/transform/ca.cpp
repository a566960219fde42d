// The rule-110 automaton of ca.vyr as a hand-written loop.
#include <cstdio>
#include <vector>

// Starts from one live cell at the right end of 10000 and prints how many are live after 100
// steps.
int main() {
    const int rule[8] = {0, 1, 1, 1, 0, 1, 1, 0};
    const int n = 10000;
    std::vector<int> a(n, 0), b(n);
    a[n - 1] = 1;
    for (int s = 0; s < 100; ++s) {
        for (int i = 0; i < n; ++i) {
            int l = i > 0 ? a[i - 1] : 0;
            int r = i < n - 1 ? a[i + 1] : 0;
            // The cell and its neighbours form a three-bit index: left 1, self 1, right 0 gives
            // rule[6], which is 1.
            b[i] = rule[4 * l + 2 * a[i] + r];
        }
        // The newest row is now in a, and b is fully overwritten in the next step.
        a.swap(b);
    }
    long c = 0;
    for (int x : a) c += x;
    std::printf("%ld\n", c);
}
