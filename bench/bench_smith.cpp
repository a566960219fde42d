// Speed of the Smith normal form over the rational and float rings, on
// square matrices of small random integers.
#include <benchmark/benchmark.h>

#include <random>

#include "core/linear.h"

namespace {

template <class L>
typename L::matrix random_matrix(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> coef(-9, 9);
    return Array2D::init<typename L::coef>(n, n, [&](int, int) { return typename L::coef(coef(gen)); });
}

template <class L>
void BM_Smith(benchmark::State& state) {
    auto m = random_matrix<L>(static_cast<int>(state.range(0)), 42);
    for (auto _ : state) benchmark::DoNotOptimize(L::smith(m));
}

BENCHMARK_TEMPLATE(BM_Smith, Linear::Rational)->Arg(2)->Arg(4)->Arg(8)->Arg(16);
BENCHMARK_TEMPLATE(BM_Smith, Linear::Float)->Arg(4)->Arg(16)->Arg(64);

}  // namespace
