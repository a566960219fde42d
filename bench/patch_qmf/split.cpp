// Every square of an n x n grid surface split in four triangles, as
// split.vyr and split.py do, written as a direct loop: the same map of
// darts with four involutions and normal forms, but each square's 24 new
// darts are made and sewn by hand (no table, no chains), the triangles on
// an old edge sewn to the neighbour's through a map from the old (vertex,
// edge) pair to the dart left open on it; the new map's normal forms and
// value tables last.  The number of cells of the result is printed.
// Arguments: n (default 50), and "build" to stop after the grid's tables.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kOrbit[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};

struct Map {
    std::array<std::vector<int>, 4> alpha;
    int new_dart() {
        int d = static_cast<int>(alpha[0].size());
        for (auto& a : alpha) a.push_back(d);
        return d;
    }
    void sew(int a, int b, int i) {
        if (alpha[i][a] == a && alpha[i][b] == b) {
            alpha[i][a] = b;
            alpha[i][b] = a;
        }
    }
    int size() const { return static_cast<int>(alpha[0].size()); }
    // The smallest dart of each orbit, per dimension.
    std::array<std::vector<int>, 4> normal_forms() const {
        std::array<std::vector<int>, 4> nf;
        std::vector<int> stack, orbit;
        for (int k = 0; k < 4; ++k) {
            nf[k].assign(alpha[0].size(), -1);
            for (int d = 0; d < size(); ++d) {
                if (nf[k][d] >= 0) continue;
                orbit.clear();
                stack.assign(1, d);
                nf[k][d] = d;
                int low = d;
                while (!stack.empty()) {
                    int x = stack.back();
                    stack.pop_back();
                    orbit.push_back(x);
                    low = std::min(low, x);
                    for (int i : kOrbit[k])
                        if (int y = alpha[i][x]; nf[k][y] < 0) {
                            nf[k][y] = d;
                            stack.push_back(y);
                        }
                }
                for (int x : orbit) nf[k][x] = low;
            }
        }
        return nf;
    }
};

Map grid(int n) {
    Map g;
    std::vector<int> base;
    for (int s = 0; s < n * n; ++s) {
        int b = g.size();
        base.push_back(b);
        for (int k = 0; k < 8; ++k) g.new_dart();
        for (int side = 0; side < 4; ++side) {
            g.sew(b + 2 * side, b + 2 * side + 1, 0);
            g.sew(b + 2 * side + 1, b + (2 * side + 2) % 8, 1);
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            int b = base[i * n + j];
            if (i + 1 < n) {
                int c = base[(i + 1) * n + j];
                g.sew(b + 4, c + 1, 2);
                g.sew(b + 5, c + 0, 2);
            }
            if (j + 1 < n) {
                int c = base[i * n + j + 1];
                g.sew(b + 2, c + 7, 2);
                g.sew(b + 3, c + 6, 2);
            }
        }
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 50;
    Map g = grid(n);
    auto nf = g.normal_forms();
    // The tables: every cell by its normal form, valued by its dimension.
    std::array<std::unordered_map<int, int>, 4> tables;
    for (int k = 0; k < 4; ++k)
        for (int d = 0; d < g.size(); ++d) tables[k].emplace(nf[k][d], k);
    if (argc > 2 && std::strcmp(argv[2], "build") == 0) {
        size_t total = 0;
        for (const auto& t : tables) total += t.size();
        std::printf("%zu\n", total);
        return 0;
    }

    Map r;
    // The old (vertex, edge) pair of a triangle's dart on an old edge, to
    // the dart left open there.
    std::unordered_map<long long, int> open;
    std::vector<std::array<int, 3>> bound;  // dart, dimension, value
    for (const auto& [f, value] : tables[2]) {
        // Round the square from its normal form: the darts in order, two per
        // side.
        int walk[8];
        int x = f;
        for (int k = 0; k < 8; ++k) {
            walk[k] = x;
            x = g.alpha[k % 2 == 0 ? 0 : 1][x];
        }
        // Triangle s on side s: darts (corner, old edge), (other corner, old
        // edge), (other corner, spoke), (m, spoke), (m, spoke'), (corner,
        // spoke'), linked 0-1-0-1-0-1 round the triangle.
        int t[4][6];
        for (auto& tri : t) {
            for (int& d : tri) d = r.new_dart();
            for (int k = 0; k < 6; ++k) r.sew(tri[k], tri[(k + 1) % 6], k % 2 == 0 ? 0 : 1);
        }
        for (int s = 0; s < 4; ++s) {
            // The spoke at the end of side s is shared by triangles s and s + 1.
            r.sew(t[s][2], t[(s + 1) % 4][5], 2);
            r.sew(t[s][3], t[(s + 1) % 4][4], 2);
            for (int e = 0; e < 2; ++e) {
                int old = walk[2 * s + e];
                long long key = static_cast<long long>(nf[0][old]) * 4 * g.size() + nf[1][old];
                auto [it, fresh] = open.emplace(key, t[s][e]);
                if (!fresh) r.sew(it->second, t[s][e], 2);
                bound.push_back({t[s][e], 0, tables[0][nf[0][old]]});
            }
            bound.push_back({t[s][0], 1, tables[1][nf[1][walk[2 * s]]]});
            bound.push_back({t[s][2], 1, 1});
            bound.push_back({t[s][0], 2, value});
        }
        bound.push_back({t[0][3], 0, 0});
        bound.push_back({t[0][0], 3, tables[3][nf[3][f]]});
    }
    auto nf2 = r.normal_forms();
    std::array<std::unordered_map<int, int>, 4> result;
    for (const auto& [d, k, v] : bound) result[k][nf2[k][d]] = v;
    size_t total = 0;
    for (const auto& t : result) total += t.size();
    std::printf("%zu\n", total);
}
