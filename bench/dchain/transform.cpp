// transform.vyr as a C++ loop: 1 on every cell of the path; an application
// scans the vertices up the uids and pairs each free one with the free
// vertex its edge leads to (x + y on the first, y on the second); ten
// applications, each into a new vector, then the sum.
#include "complex.h"

int main() {
    Complex cx;
    path(cx, 50000);
    int n = static_cast<int>(cx.cells.size());
    std::vector<int> chain(n, 1), used(n);
    chain[0] = 0;
    for (int round = 0; round < 10; ++round) {
        std::vector<int> out = chain;
        std::fill(used.begin(), used.end(), 0);
        for (int x = 1; x < n; ++x) {
            if (cx.cells[x].dim != 0 || used[x]) continue;
            for (int e : cx.cells[x].rel[Cofaces]) {
                int found = 0;
                for (int y : cx.cells[e].rel[Faces])
                    if (y != x && !used[y]) {
                        out[x] = chain[x] + chain[y];
                        used[x] = used[y] = 1;
                        found = 1;
                        break;
                    }
                if (found) break;
            }
        }
        chain.swap(out);
    }
    long sum = 0;
    for (int v : chain) sum += v;
    std::printf("%ld\n", sum);
}
