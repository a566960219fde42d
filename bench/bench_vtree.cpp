// The value trees' hot paths: building a set of 10^5 ints one insertion at
// a time (keys scrambled, as set_member.vyr inserts them), membership of
// every key, and a bag of 10^5 draws among 100 values.  The language-level
// programs are bench/collections/set_member.vyr and bag_draws.vyr, with
// their CPython counterparts.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "coll/bag.h"
#include "coll/core_bag.h"
#include "coll/core_set.h"
#include "coll/mset.h"
#include "front/init.h"

namespace {

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    // The start-up's progress comments go to /dev/null, the report to stdout.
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

std::vector<Value> keys(int n) {
    std::vector<Value> k;
    k.reserve(static_cast<size_t>(n));
    for (int x = 0; x < n; ++x) k.push_back(Value::of_int(static_cast<int32_t>(int64_t(x) * 7919 % 100003)));
    return k;
}

// The tree alone.
void BM_set_tree_insert(benchmark::State& st) {
    setup();
    std::vector<Value> k = keys(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        Core_set::T t;
        for (const Value& x : k) t = Core_set::set_add(x, t);
        benchmark::DoNotOptimize(t.get());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_set_tree_insert)->Arg(100000);

void BM_set_tree_member(benchmark::State& st) {
    setup();
    std::vector<Value> k = keys(static_cast<int>(st.range(0)));
    Core_set::T t;
    for (const Value& x : k) t = Core_set::set_add(x, t);
    for (auto _ : st) {
        int n = 0;
        for (const Value& x : k) n += Core_set::set_mem(x, t);
        benchmark::DoNotOptimize(n);
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_set_tree_member)->Arg(100000);

// Set values, as the builtin cons builds them.
void BM_set_cons(benchmark::State& st) {
    setup();
    std::vector<Value> k = keys(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        Value s = Mset::empty();
        for (const Value& x : k) s = Mset::cons_any_set(x, s.as_coll());
        benchmark::DoNotOptimize(s.as_coll());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_set_cons)->Arg(100000);

void BM_bag_cons(benchmark::State& st) {
    setup();
    std::vector<Value> names;
    for (int i = 0; i < 100; ++i) names.push_back(Value::symbol('s' + std::to_string(i)));
    for (auto _ : st) {
        Value b = Bag::empty();
        for (int64_t i = 0; i < st.range(0); ++i) b = Bag::cons_any_bag(names[(i * 37) % 100], b.as_coll());
        benchmark::DoNotOptimize(b.as_coll());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_bag_cons)->Arg(100000);

}  // namespace
