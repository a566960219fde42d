// queries.vyr as a C++ loop: star, closure, rstar and rclosure of every
// cell of the path, each a walk with a visited mark along one relation;
// the sizes are summed.
#include "complex.h"

int main() {
    Complex cx;
    path(cx, 50000);
    int n = static_cast<int>(cx.cells.size());
    std::vector<int> seen(n, -1), frontier, next;
    long total = 0, stamp = 0;
    for (int u = 1; u < n; ++u)
        for (int rel : {Cofaces, Faces, RCofaces, RFaces}) {
            ++stamp;
            frontier.assign(1, u);
            seen[u] = static_cast<int>(stamp);
            long size = 1;
            while (!frontier.empty()) {
                next.clear();
                for (int x : frontier)
                    for (int y : cx.cells[x].rel[rel])
                        if (seen[y] != stamp) {
                            seen[y] = static_cast<int>(stamp);
                            next.push_back(y);
                            ++size;
                        }
                frontier.swap(next);
            }
            total += size;
        }
    std::printf("%ld\n", total);
}
