// Abstract cells and chains at scale: the chain of a path made from a
// sequence of 10^6 elements, the boundary of the chain of the squares of a
// 500 x 500 grid complex, and the cartesian product of two paths of about
// 1000 cells.  Each reports the time of its fastest iteration per cell of
// the result (ns_per_cell) and the memory the result holds per cell
// (bytes_per_cell: cells, their lists and table entries, coefficients).
// Cells live for the whole run, so every iteration adds its cells for good:
// the iteration counts are fixed and small.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "cells/achain.h"
#include "cells/core_achain.h"
#include "coll/seq.h"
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

using Core_achain::Acell;
using Core_achain::Table;

Value ints(int n) {
    std::vector<Value> v;
    v.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v.push_back(Value::of_int(i));
    return Seq::make(std::move(v));
}

// The counters of a run: its cells, the time of its fastest iteration per
// cell, and what stayed allocated per cell.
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
        bytes = allocated() - before;
        cells = n;
        if (best_ns == 0 || ns < best_ns) best_ns = ns;
    }
    void report(benchmark::State& st) const {
        st.counters["cells"] = cells;
        st.counters["ns_per_cell"] = best_ns / cells;
        st.counters["bytes_per_cell"] = static_cast<double>(bytes) / cells;
    }
};

void BM_from_seq_1e6(benchmark::State& st) {
    setup();
    Value s = ints(1000000);
    Run r;
    for (auto _ : st) {
        r.begin();
        Value ch = Achain::achainify_seq(s.as_coll());
        r.end(Core_achain::size(Core_achain::table(ch.as_coll())));
        benchmark::DoNotOptimize(ch);
    }
    r.report(st);
}
BENCHMARK(BM_from_seq_1e6)->Iterations(3)->Unit(benchmark::kMillisecond);

// The squares of an n x n grid, each bounded by its four edges, with
// coefficient 1: a chain of n^2 cells on (n+1)^2 vertices and 2n(n+1)
// edges.
Value grid(int n, size_t& bytes) {
    size_t before = allocated();
    std::vector<Acell*> v(static_cast<size_t>((n + 1) * (n + 1)));
    for (Acell*& x : v) x = Core_achain::new_vertex();
    auto at = [&](int i, int j) { return v[static_cast<size_t>(i * (n + 1) + j)]; };
    std::vector<Acell*> h(static_cast<size_t>(n * (n + 1))), w(static_cast<size_t>(n * (n + 1)));
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            h[static_cast<size_t>(i * n + j)] = Core_achain::new_edge(at(i, j), at(i, j + 1));
            w[static_cast<size_t>(i * n + j)] = Core_achain::new_edge(at(j, i), at(j + 1, i));
        }
    // All the squares first: entering a chain freezes the whole grid.
    std::vector<Acell*> squares;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            squares.push_back(
                Core_achain::new_acell(2,
                                       {h[static_cast<size_t>(i * n + j)], w[static_cast<size_t>((j + 1) * n + i)],
                                        h[static_cast<size_t>((i + 1) * n + j)], w[static_cast<size_t>(j * n + i)]},
                                       {}));
    Table t(11);
    for (Acell* sq : squares) Core_achain::add_acell(t, sq, Value::of_int(1));
    bytes = allocated() - before;
    return Achain::make(std::move(t));
}

void BM_boundary_grid_500(benchmark::State& st) {
    setup();
    const int n = 500;
    size_t grid_bytes = 0;
    Value ch = grid(n, grid_bytes);
    Run r;
    for (auto _ : st) {
        r.begin();
        Value b = Achain::boundary_achain(ch.as_coll());
        r.end(Core_achain::size(Core_achain::table(b.as_coll())));
        benchmark::DoNotOptimize(b);
    }
    r.report(st);
    double complex_cells = static_cast<double>((n + 1) * (n + 1) + 2 * n * (n + 1) + n * n);
    st.counters["complex_bytes_per_cell"] = static_cast<double>(grid_bytes) / complex_cells;
}
BENCHMARK(BM_boundary_grid_500)->Iterations(3)->Unit(benchmark::kMillisecond);

Value pair_product(const Value& x, const Value& y) { return Value::of_int(x.as_int() + y.as_int()); }

void BM_product_paths_1000(benchmark::State& st) {
    setup();
    // 500 vertices and 499 edges each.
    Value a = Achain::achainify_seq(ints(500).as_coll());
    Value b = Achain::achainify_seq(ints(500).as_coll());
    // The edges' coefficients are records: products of the values only.
    auto coef = [](const Value& x, const Value& y) { return x.is_int() && y.is_int() ? pair_product(x, y) : Value(); };
    Run r;
    for (auto _ : st) {
        r.begin();
        Table t = Core_achain::cartesian_prod(coef, Core_achain::table(a.as_coll()), Core_achain::table(b.as_coll()));
        r.end(Core_achain::size(t));
        benchmark::DoNotOptimize(t);
    }
    r.report(st);
}
BENCHMARK(BM_product_paths_1000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
