// The directed complex of the dchain benchmarks as a plain C++ loop would
// hold it: a vector of cell records indexed by uid, each with its
// dimension and four incidence lists, cells made edge by edge with the
// dimension checks and the mirrored incidences; the path of n edges.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <vector>

struct Cell {
    int dim = 0;
    std::vector<int> rel[4];  // faces, rfaces, cofaces, rcofaces
};
enum { Faces, RFaces, Cofaces, RCofaces };

struct Complex {
    std::vector<Cell> cells{1};  // uid 0 is unused

    int new_vertex() {
        cells.emplace_back();
        return static_cast<int>(cells.size()) - 1;
    }
    int new_edge(int a, int b) {
        if (cells[b].dim != 0 || cells[a].dim != 0) {
            std::fputs("dimension mismatch\n", stderr);
            std::exit(1);
        }
        int u = static_cast<int>(cells.size());
        cells.emplace_back();
        cells[u].dim = 1;
        cells[u].rel[Faces].push_back(b);
        cells[u].rel[RFaces].push_back(a);
        cells[b].rel[RCofaces].push_back(u);
        cells[a].rel[Cofaces].push_back(u);
        return u;
    }
};

inline int path(Complex& cx, int n) {
    int v = cx.new_vertex();
    for (int i = 0; i < n; ++i) {
        int w = cx.new_vertex();
        cx.new_edge(v, w);
        v = w;
    }
    return v;
}
