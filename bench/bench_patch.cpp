// A patch at scale: every edge of an n x n grid complex (vertices, edges
// and squares all bound in the chain) subdivided once, by the rule
//     ~a < e:[dim = 1] > ~b  =>  a new vertex m and the edges (m, a) and
//                                 (m, b), each a face of e's squares
// for n = 100 (20200 matches) and n = 200 (80400).  Each reports the time
// of its fastest iteration per match (ns_per_match, which must stay flat
// when the grid doubles), what the result holds per match
// (bytes_per_match) and the peak resident size of the process (peak_mb).
// The right-hand side is a host function, so the figures are the engine's:
// matching, marking, the reading of the specifications and the rewriting.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "cells/achain.h"
#include "cells/core_achain.h"
#include "coll/seq.h"
#include "coll/type_seq.h"
#include "front/init.h"
#include "patch/patch.h"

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

double peak_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

using Core_achain::Acell;
using Core_achain::Table;

// The grid's vertices (coefficient 0), edges (1) and squares (2).
Value grid(int n) {
    std::vector<Acell*> v(static_cast<size_t>((n + 1) * (n + 1)));
    for (Acell*& x : v) x = Core_achain::new_vertex();
    auto at = [&](int i, int j) { return v[static_cast<size_t>(i * (n + 1) + j)]; };
    std::vector<Acell*> h(static_cast<size_t>(n * (n + 1))), w(static_cast<size_t>(n * (n + 1)));
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            h[static_cast<size_t>(i * n + j)] = Core_achain::new_edge(at(i, j), at(i, j + 1));
            w[static_cast<size_t>(i * n + j)] = Core_achain::new_edge(at(j, i), at(j + 1, i));
        }
    std::vector<Acell*> squares;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            squares.push_back(
                Core_achain::new_acell(2,
                                       {h[static_cast<size_t>(i * n + j)], w[static_cast<size_t>((j + 1) * n + i)],
                                        h[static_cast<size_t>((i + 1) * n + j)], w[static_cast<size_t>(j * n + i)]},
                                       {}));
    Table t(11);
    for (Acell* x : v) Core_achain::add_acell(t, x, Value::of_int(0));
    for (Acell* x : h) Core_achain::add_acell(t, x, Value::of_int(1));
    for (Acell* x : w) Core_achain::add_acell(t, x, Value::of_int(1));
    for (Acell* x : squares) Core_achain::add_acell(t, x, Value::of_int(2));
    return Achain::make(std::move(t));
}

Terme::HostFn subdivide() {
    using Terme::TermP;
    Patch::Motif m;
    m.elements = {{"b", false, {}, false},
                  {"e", true, {Patch::MotifGuard::chr("dim", Terme::cte(Value::of_int(1)))}, false},
                  {"a", false, {}, false}};
    m.clauses = {{2, "e", "b"}, {1, "a", "e"}};
    Value rhs = Valeur::fun_3([](const Value& e, const Value& a, const Value& b) {
        Acell* edge = Core_achain::of(e);
        std::vector<Value> squares;
        for (Acell* s : edge->cofaces) squares.push_back(Core_achain::value_of(s));
        auto seq = [](std::vector<Value> v) { return Seq::make(std::move(v)); };
        Value sq = seq(squares);
        Value m = Value::symbol("m");
        return Seq::make(
            {m, Value::of_int(0), seq({Value::of_int(0), seq({}), seq({}), seq({}), seq({})}), Value::symbol("h1"),
             Value::of_int(1), seq({Value::of_int(1), seq({m, a}), seq({}), sq, seq({})}), Value::symbol("h2"),
             Value::of_int(1), seq({Value::of_int(1), seq({m, b}), seq({}), sq, seq({})})},
            Type_seq::pRhsSpec());
    });
    auto pos = [](const char* x) { return Terme::app(Terme::id("pos"), {Terme::id(x)}); };
    TermP call = Terme::app(Terme::cte(rhs), {pos("e"), pos("a"), pos("b")});
    Patch::PatchRule r{std::nullopt, Patch::reordonne(m), Terme::emtpy_rule_property(), call,
                       Terme::cte(Value::of_bool(true))};
    return Patch::patch({r});
}

void BM_subdivide(benchmark::State& st) {
    setup();
    const int n = static_cast<int>(st.range(0));
    Value g = grid(n);
    Terme::HostFn p = subdivide();
    const double matches = 2.0 * n * (n + 1);
    double best = 0;
    size_t bytes = 0;
    for (auto _ : st) {
        size_t before = allocated();
        auto start = std::chrono::steady_clock::now();
        Value r = p(g);
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        bytes = allocated() - before;
        if (best == 0 || ns < best) best = ns;
        benchmark::DoNotOptimize(r);
    }
    st.counters["matches"] = matches;
    st.counters["ns_per_match"] = best / matches;
    st.counters["bytes_per_match"] = static_cast<double>(bytes) / matches;
    st.counters["peak_mb"] = peak_mb();
}
BENCHMARK(BM_subdivide)->Arg(100)->Arg(200)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
