// transform.vyr as a C++ loop: 1 on every cell of the path; an application
// scans the vertices up the uids and pairs each free one with the free
// vertex its edge leads to (x + y on the first, y on the second); ten
// applications, each into a new vector, then the sum.  The number of edges
// and of applications may be given (default 50000 and 10).
#include <cstdlib>

#include "complex.h"

int main(int argc, char** argv) {
    const int edges = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int applications = argc > 2 ? std::atoi(argv[2]) : 10;
    Complex cx;
    path(cx, edges);
    int n = static_cast<int>(cx.cells.size());
    std::vector<int> chain(n, 1), used(n);
    chain[0] = 0;
    for (int round = 0; round < applications; ++round) {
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
