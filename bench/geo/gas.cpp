// One step of N particles on a torus of L x L cells of side 1, as
// gas*.vyr runs it (see gas.py), written as loops over vectors with a hash
// map from cells to the indices they hold.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

// Counts the close pairs among particles on a wrapping square. Particles are inserted one at a
// time: each is compared with the earlier ones in its own and the adjacent grid cells, and a close
// pair is entered in both neighbour lists. The program does this for a fixed spread of points,
// then for the same points shifted, and prints the summed list lengths of the second run, so a
// pair counts twice. The helpers read L, which must be set before the first build.
static int L;
static const double R = 1.0;

static double norm(double x) { return std::fmod(std::fmod(x, L * R) + L * R, L * R); }
// Shortest way round the ring, unsigned: with L = 177, 0.5 and 176.5 are 1 apart, not 176.
static double diff(double a, double b) {
    double d = b - a;
    return std::fmin(std::fabs(d), std::fmin(std::fabs(d + L * R), std::fabs(d - L * R)));
}

struct Gas {
    std::vector<std::pair<double, double>> coords;
    std::vector<std::vector<int>> nbrs;
    std::unordered_map<long long, std::vector<int>> grid;
};

static void around(int c, int out[3], int& k) {
    k = 0;
    for (int d : {c - 1, c, c + 1}) {
        int m = ((d % L) + L) % L;
        bool seen = false;
        // With L below 3 the wrapped neighbours coincide (L = 2, c = 0 gives 1, 0, 1); a cell kept
        // twice would list its particles twice.
        for (int i = 0; i < k; ++i) seen |= out[i] == m;
        if (!seen) out[k++] = m;
    }
}

static Gas build(const std::vector<std::pair<double, double>>& pts) {
    Gas g;
    g.coords.reserve(pts.size());
    g.nbrs.reserve(pts.size());
    for (auto [x, y] : pts) {
        x = norm(x), y = norm(y);
        int cx = ((int)std::floor(x * (1.0 / R)) % L + L) % L, cy = ((int)std::floor(y * (1.0 / R)) % L + L) % L;
        std::vector<int> mine;
        int ax[3], ay[3], kx, ky;
        around(cx, ax, kx);
        around(cy, ay, ky);
        for (int i = 0; i < kx; ++i)
            for (int j = 0; j < ky; ++j) {
                auto it = g.grid.find((long long)ax[i] * L + ay[j]);
                if (it == g.grid.end()) continue;
                for (int e : it->second) {
                    double dx = diff(g.coords[e].first, x), dy = diff(g.coords[e].second, y);
                    // Strict, so particles exactly R apart are not neighbours.
                    if (dx * dx + dy * dy < R * R) mine.push_back(e);
                }
            }
        int n = (int)g.coords.size();
        // The new index goes in front, which keeps the later particles first.
        for (int e : mine) g.nbrs[e].insert(g.nbrs[e].begin(), n);
        auto& cell = g.grid[(long long)cx * L + cy];
        cell.insert(cell.begin(), n);
        g.coords.push_back({x, y});
        g.nbrs.push_back(std::move(mine));
    }
    return g;
}

static double frac(double x) { return x - std::floor(x); }

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    L = argc > 2 ? std::atoi(argv[2]) : 177;
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < n; ++i) pts.push_back({L * frac(i * 0.6180339887498949), L * frac(i * 0.41421356237309503)});
    Gas g = build(pts);
    std::vector<std::pair<double, double>> moved;
    for (int i = n; i-- > 0;) moved.push_back({pts[i].first + 0.3, pts[i].second + 0.2});
    Gas h = build(moved);
    long long total = 0;
    for (auto& l : h.nbrs) total += (long long)l.size();
    std::printf("%lld\n", total);
}
