// Labelled graphs: the isomorphism test of two random relabellings of a
// digraph of 2000 vertices and 10^4 arcs (through the graphs, and through
// each form of the canonical labelling), and building (process) and merging
// graphs of 10^5 nodes.  Each benchmark reports the peak resident memory of
// the process after it ran (peak_MB): run one at a time (--benchmark_filter)
// to read each one's peak.  bench/graph_iso.py runs the same isomorphism
// test through the library's own command-line tool, dreadnaut, and through
// the interpreter.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "front/init.h"
#include "graph/core_grf.h"
#include "graph/stub_nauty.h"

namespace {

using Rows = std::vector<std::vector<int32_t>>;

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    // The start-up's progress comments go to /dev/null.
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

void peak(benchmark::State& state) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

Rows random_digraph(std::mt19937& rng, int n, int arcs) {
    Rows r(static_cast<size_t>(n));
    std::uniform_int_distribution<int> pick(0, n - 1);
    for (int k = 0; k < arcs; ++k) r[static_cast<size_t>(pick(rng))].push_back(pick(rng));
    return r;
}

Rows relabel(std::mt19937& rng, const Rows& g) {
    std::vector<int32_t> p(g.size());
    std::iota(p.begin(), p.end(), 0);
    std::shuffle(p.begin(), p.end(), rng);
    Rows h(g.size());
    for (size_t v = 0; v < g.size(); ++v)
        for (int32_t w : g[v]) h[static_cast<size_t>(p[v])].push_back(p[static_cast<size_t>(w)]);
    return h;
}

Stub_nauty::Rows view(const Rows& r) {
    Stub_nauty::Rows v;
    for (const auto& x : r) v.emplace_back(x.data(), x.size());
    return v;
}

Rc<Core_grf::Graph> graph_of(const Rows& rows, const char* prefix) {
    std::vector<Core_grf::Node> nodes;
    for (size_t i = 0; i < rows.size(); ++i)
        nodes.push_back({prefix + std::to_string(i), Value::of_int(static_cast<int32_t>(i)), rows[i]});
    return Core_grf::of_nodes(std::move(nodes));
}

struct IsoPair {
    Rows a, b;
    IsoPair() {
        std::mt19937 rng(2000);
        Rows g = random_digraph(rng, 2000, 10000);
        a = relabel(rng, g);
        b = relabel(rng, g);
    }
};
const IsoPair& iso_pair() {
    static IsoPair p;
    return p;
}

void BM_IsomorphismOfTwoRelabellings(benchmark::State& state) {
    setup();
    Rc<Core_grf::Graph> a = graph_of(iso_pair().a, "a"), b = graph_of(iso_pair().b, "b");
    for (auto _ : state) {
        int c = Core_grf::compare_iso(*a, *b);
        if (c != 0) state.SkipWithError("not isomorphic");
        benchmark::DoNotOptimize(c);
    }
    peak(state);
}
BENCHMARK(BM_IsomorphismOfTwoRelabellings)->Unit(benchmark::kMillisecond);

void BM_IsomorphismDenseForm(benchmark::State& state) {
    setup();
    Stub_nauty::Rows a = view(iso_pair().a), b = view(iso_pair().b);
    for (auto _ : state) benchmark::DoNotOptimize(Stub_nauty::dense_compare(2000, a, b));
    peak(state);
}
BENCHMARK(BM_IsomorphismDenseForm)->Unit(benchmark::kMillisecond);

void BM_IsomorphismSparseForm(benchmark::State& state) {
    setup();
    Stub_nauty::Rows a = view(iso_pair().a), b = view(iso_pair().b);
    for (auto _ : state) benchmark::DoNotOptimize(Stub_nauty::sparse_compare(2000, a, b));
    peak(state);
}
BENCHMARK(BM_IsomorphismSparseForm)->Unit(benchmark::kMillisecond);

// The specifications of a graph of n nodes "node<i>", each naming three
// random neighbours, given in a shuffled order.
std::vector<Core_grf::Spec> specs(int n, unsigned seed, const char* prefix) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, n - 1);
    std::vector<Core_grf::Spec> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        s[static_cast<size_t>(i)].label = prefix + std::to_string(i);
        s[static_cast<size_t>(i)].value = Value::of_int(i);
        for (int k = 0; k < 3; ++k) s[static_cast<size_t>(i)].neighbors.push_back(prefix + std::to_string(pick(rng)));
    }
    std::shuffle(s.begin(), s.end(), rng);
    return s;
}

void BM_Process100k(benchmark::State& state) {
    setup();
    std::vector<Core_grf::Spec> s = specs(100000, 1, "node");
    for (auto _ : state) benchmark::DoNotOptimize(Core_grf::process(Value(), s));
    peak(state);
}
BENCHMARK(BM_Process100k)->Unit(benchmark::kMillisecond);

// Two graphs of 10^5 nodes sharing half their labels.
void BM_Merge100k(benchmark::State& state) {
    setup();
    Rc<Core_grf::Graph> a = Core_grf::process(Value(), specs(100000, 1, "node"));
    std::vector<Core_grf::Spec> t = specs(100000, 2, "node");
    for (size_t i = 0; i < t.size(); i += 2) t[i].label = "other" + t[i].label;
    // Keep the labels unique: the renamed ones never meet an original.
    Rc<Core_grf::Graph> b = Core_grf::process(Value(), t);
    Core_grf::Combine add = [](const Value& x, const Value& y) {
        return x.is_int() && y.is_int() ? Value::of_int(x.as_int() + y.as_int()) : x;
    };
    for (auto _ : state) benchmark::DoNotOptimize(Core_grf::merge(add, *a, *b));
    state.counters["nodes"] = static_cast<double>(Core_grf::merge(add, *a, *b)->size());
    peak(state);
}
BENCHMARK(BM_Merge100k)->Unit(benchmark::kMillisecond);

}  // namespace
