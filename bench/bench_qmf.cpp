// Quasi-manifolds at scale: qmfify of the chain of a 100 x 100 grid
// complex (every vertex, edge and square bound, 40401 cells, 80000 darts)
// into a new quasi-manifold, then the incidence queries relative to it
// (faces, cofaces, and the cells sharing a vertex or an edge) over every
// cell it holds.  Each reports the time of its fastest iteration per cell
// (ns_per_cell), what the result holds per cell (bytes_per_cell: darts,
// normal forms, tables, values) and the process's peak resident memory
// (peak_rss_mb).  Maps are never released, so every iteration of qmfify
// keeps its map: the iteration counts are fixed and small.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "cells/core_qmf_achain.h"
#include "front/init.h"

namespace {

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    std::fflush(stdout);
    int saved = dup(fileno(stdout));
    int null = open("/dev/null", O_WRONLY);
    dup2(null, fileno(stdout));
    Init::init_core();
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(null);
    close(saved);
}

size_t allocated() { return mallinfo2().uordblks; }

double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

using Core_achain::Acell;

// The chain of an n x n grid of squares: every cell bound, a vertex to its
// index, an edge to 1, a square to 2.
Core_achain::Table grid_chain(int n) {
    std::vector<Acell*> v(static_cast<size_t>((n + 1) * (n + 1)));
    for (Acell*& x : v) x = Core_achain::new_vertex();
    auto at = [&](int i, int j) { return v[static_cast<size_t>(i * (n + 1) + j)]; };
    // h(i, j) joins (i, j) to (i, j + 1), w(i, j) joins (i, j) to (i + 1, j).
    std::vector<Acell*> h(static_cast<size_t>((n + 1) * n)), w(static_cast<size_t>(n * (n + 1)));
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) h[static_cast<size_t>(i * n + j)] = Core_achain::new_edge(at(i, j), at(i, j + 1));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= n; ++j)
            w[static_cast<size_t>(i * (n + 1) + j)] = Core_achain::new_edge(at(i, j), at(i + 1, j));
    std::vector<Acell*> squares;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            squares.push_back(Core_achain::new_acell(
                2,
                {h[static_cast<size_t>(i * n + j)], w[static_cast<size_t>(i * (n + 1) + j + 1)],
                 h[static_cast<size_t>((i + 1) * n + j)], w[static_cast<size_t>(i * (n + 1) + j)]},
                {}));
    // Every cell made before any is bound: binding freezes the grid.
    Core_achain::Table t(11);
    for (size_t k = 0; k < v.size(); ++k) Core_achain::add_acell(t, v[k], Value::of_int(static_cast<int32_t>(k)));
    for (Acell* e : h) Core_achain::add_acell(t, e, Value::of_int(1));
    for (Acell* e : w) Core_achain::add_acell(t, e, Value::of_int(1));
    for (Acell* s : squares) Core_achain::add_acell(t, s, Value::of_int(2));
    return t;
}

std::array<double, 3> on_plane(const Value& v) {
    int k = v.as_int();
    return {static_cast<double>(k % 101), static_cast<double>(k / 101), 0.0};
}

struct Run {
    double cells = 0;
    double best_ns = 0;
    size_t bytes = 0;
    std::chrono::steady_clock::time_point start;
    size_t before = 0;
    void begin() {
        before = allocated();
        start = std::chrono::steady_clock::now();
    }
    void end(double n) {
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        size_t now = allocated();
        bytes = now > before ? now - before : 0;
        cells = n;
        if (best_ns == 0 || ns < best_ns) best_ns = ns;
    }
    void report(benchmark::State& st) const {
        st.counters["cells"] = cells;
        st.counters["ns_per_cell"] = best_ns / cells;
        st.counters["bytes_per_cell"] = static_cast<double>(bytes) / cells;
        st.counters["peak_rss_mb"] = peak_rss_mb();
    }
};

void BM_qmfify_grid_100(benchmark::State& st) {
    setup();
    Core_achain::Table chain = grid_chain(100);
    Run r;
    for (auto _ : st) {
        r.begin();
        Core_qmf::Qmf q = Core_qmf::new_qmf(Stub_gmap_ml::ml_create_gmap());
        Core_qmf::Qmf result = Core_achain::to_qmf(on_plane, chain, q);
        r.end(Core_qmf::size(result));
        benchmark::DoNotOptimize(result);
    }
    r.report(st);
}
BENCHMARK(BM_qmfify_grid_100)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_queries_grid_100(benchmark::State& st) {
    setup();
    Core_achain::Table chain = grid_chain(100);
    Core_qmf::Qmf q = Core_achain::to_qmf(on_plane, chain, Core_qmf::new_qmf(Stub_gmap_ml::ml_create_gmap()));
    std::vector<Stub_gmap_ml::Ncell> cells;
    Core_qmf::iter([&](const Stub_gmap_ml::Ncell& c, const Value&) { cells.push_back(c); }, q);
    Run r;
    for (auto _ : st) {
        r.begin();
        size_t found = 0;
        for (const Stub_gmap_ml::Ncell& c : cells) {
            found += Core_qmf::faces_qmf(q, c).size();
            found += Core_qmf::cofaces_qmf(q, c).size();
            found += Core_qmf::ccells_qmf(q, c, c.dim == 0 ? 1 : 0).size();
        }
        r.end(static_cast<double>(cells.size()));
        benchmark::DoNotOptimize(found);
    }
    r.report(st);
}
BENCHMARK(BM_queries_grid_100)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
