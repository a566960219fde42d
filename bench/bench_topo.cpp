// The transformation engine's hot paths, with rules built as the parser
// builds them: one application of the bubble-sort rule x, y / x > y =>
// y, x over 2000 integers, the same rule to a fixpoint, and one step of a
// one-dimensional cellular automaton (rule 110) over an array of 10^4
// cells.  The language-level programs are bench/transform/*.vyr, with their
// CPython and C++ counterparts.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <vector>

#include "coll/marray.h"
#include "coll/seq.h"
#include "core/dispatch_sig.h"
#include "front/init.h"
#include "topo/transformation.h"
#include "vm/terme.h"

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

using Terme::TermP;

TermP id(const char* x) { return Terme::id(x); }
TermP op2(const char* o, TermP a, TermP b) { return Terme::op_apply2({}, o, a, b); }

// x, y / x > y => y, x
Terme::HostFn bubble_rule() {
    Terme::PatternP p = Terme::commapat(std::nullopt, std::nullopt, Terme::var_pat("x"),
                                        Terme::guardedpat(Terme::var_pat("y"), op2("'>", id("x"), id("y"))));
    TermP rhs = op2("'join", id("y"), id("x"));
    return Transformation::transform({Terme::TransRule{std::nullopt, p, Terme::emtpy_rule_property(), rhs}});
}

Value random_ints(int n) {
    std::mt19937 g(42);
    std::vector<Value> v;
    for (int i = 0; i < n; ++i) v.push_back(Value::of_int(static_cast<int32_t>(g() % 100000)));
    return Seq::make(std::move(v));
}

void BM_bubble_one_step(benchmark::State& st) {
    setup();
    Terme::HostFn f = bubble_rule();
    Value s = random_ints(static_cast<int>(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(f(s));
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_bubble_one_step)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_bubble_fixpoint(benchmark::State& st) {
    setup();
    Terme::HostFn f = bubble_rule();
    Value s0 = random_ints(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        Value s = s0;
        for (;;) {
            Value t = f(s);
            if (Dispatch_sig::equal_vyr_value(t, s)) break;
            s = t;
        }
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_bubble_fixpoint)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
