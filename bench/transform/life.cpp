// The Game of Life of life.vyr as a hand-written loop over two grids; the
// side and the number of generations may be given (default 256 and 100).
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 256;
    const int generations = argc > 2 ? std::atoi(argv[2]) : 100;
    std::vector<unsigned char> a(n * n), b(n * n);
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) a[c * n + r] = (c * 31 + r * 17 + (c * r) % 7) % 5 == 0;
    for (int s = 0; s < generations; ++s) {
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < n; ++r) {
                int k = 0;
                for (int dc = -1; dc <= 1; ++dc)
                    for (int dr = -1; dr <= 1; ++dr)
                        if (dc || dr) k += a[((c + dc + n) % n) * n + (r + dr + n) % n];
                int x = a[c * n + r];
                b[c * n + r] = k == 3 || (k == 2 && x == 1);
            }
        a.swap(b);
    }
    long live = 0;
    for (unsigned char x : a) live += x;
    std::printf("%ld\n", live);
}
