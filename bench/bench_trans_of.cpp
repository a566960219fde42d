// Searches of a chain's shape ('trans_of) at scale.
//
// BM_build: the search of a path template of m vertices and m - 1 edges
// (the edges bound in the chain, the vertices reached through them) is
// built for m = 500, 1000, 2000; ns_per_cell is the fastest iteration over
// the template's cells.  The pattern grows in place, one element at a
// time; what still grows with the template is the compiler's look-up of
// each element's slots and the dimension inference's work list.
//
// BM_search: a square (four vertices, four edges, the square bound) sought
// in an n x n grid whose cells are all bound, for n = 50 and 100; every
// square is found eight times (its symmetries), which the run checks.
// ns_per_occurrence must stay flat when the grid doubles; peak_mb is the
// process's peak resident size.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "cells/achain.h"
#include "cells/core_achain.h"
#include "coll/elem_array.h"
#include "front/init.h"
#include "patch/trans_of.h"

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

double peak_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

using Core_achain::Acell;
using Core_achain::Table;

// The edges of a path of m vertices, bound to 0 (all made before the
// first is bound, which freezes them).
Table path(int m) {
    std::vector<Acell*> v(static_cast<size_t>(m)), e;
    for (Acell*& x : v) x = Core_achain::new_vertex();
    for (size_t i = 0; i + 1 < v.size(); ++i) e.push_back(Core_achain::new_edge(v[i], v[i + 1]));
    Table t(11);
    for (Acell* x : e) Core_achain::add_acell(t, x, Value::of_int(0));
    return t;
}

// Every cell of an n x n grid of squares, bound to 0.
Table grid(int n) {
    std::vector<Acell*> v(static_cast<size_t>((n + 1) * (n + 1)));
    for (Acell*& x : v) x = Core_achain::new_vertex();
    auto at = [&](int i, int j) { return v[static_cast<size_t>(i * (n + 1) + j)]; };
    std::vector<Acell*> h(static_cast<size_t>(n * (n + 1))), w(static_cast<size_t>(n * (n + 1)));
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            h[static_cast<size_t>(i * n + j)] = Core_achain::new_edge(at(i, j), at(i, j + 1));
            w[static_cast<size_t>(i * n + j)] = Core_achain::new_edge(at(j, i), at(j + 1, i));
        }
    // Every cell made before the first is bound, which freezes them.
    std::vector<Acell*> squares;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            squares.push_back(
                Core_achain::new_acell(2,
                                       {h[static_cast<size_t>(i * n + j)], w[static_cast<size_t>((j + 1) * n + i)],
                                        h[static_cast<size_t>((i + 1) * n + j)], w[static_cast<size_t>(j * n + i)]},
                                       {}));
    Table t(11);
    for (const std::vector<Acell*>* cells : {&v, &h, &w, &squares})
        for (Acell* x : *cells) Core_achain::add_acell(t, x, Value::of_int(0));
    return t;
}

void BM_build(benchmark::State& st) {
    setup();
    const int m = static_cast<int>(st.range(0));
    Table t = path(m);
    double best = 0;
    for (auto _ : st) {
        auto start = std::chrono::steady_clock::now();
        Terme::HostFn f = Trans_achain::transOf(false, t);
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        if (best == 0 || ns < best) best = ns;
        benchmark::DoNotOptimize(f);
    }
    st.counters["cells"] = 2.0 * m - 1;
    st.counters["ns_per_cell"] = best / (2.0 * m - 1);
}
BENCHMARK(BM_build)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_search(benchmark::State& st) {
    setup();
    const int n = static_cast<int>(st.range(0));
    Value g = Achain::make(grid(n));
    Terme::HostFn f;
    f = Trans_achain::transOf(false, grid(1));
    const double occurrences = 8.0 * n * n;
    double best = 0;
    for (auto _ : st) {
        auto start = std::chrono::steady_clock::now();
        Value r = f(g);
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        if (best == 0 || ns < best) best = ns;
        if (static_cast<double>(Elem_array::of(r.as_coll()).size()) != occurrences)
            st.SkipWithError("not every occurrence found");
        benchmark::DoNotOptimize(r);
    }
    st.counters["occurrences"] = occurrences;
    st.counters["ns_per_occurrence"] = best / occurrences;
    st.counters["peak_mb"] = peak_mb();
}
BENCHMARK(BM_search)->Arg(50)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
