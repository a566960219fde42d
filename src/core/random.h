// The interpreter's own pseudo-random generator.
//
// It serves the builtin random, the random choices of the matchers and the
// strategies (through Random::crandom); the GSL builtins have a generator of
// their own (Gsl_random).  It is seeded once at start-up from the system,
// unless the environment variable VYR_SEED holds a decimal seed, which makes
// a run reproducible.  The generator is std::mt19937_64, whose output
// sequence for a given seed is fixed by the C++ standard, so a seed gives
// the same draws on every platform.
#pragma once

#include <cstdint>

namespace Random {

// Seeds from VYR_SEED when it is set to a number, otherwise from the system.
void init();
void seed(uint64_t s);
// The seed used by the latest init or seed.
uint64_t current_seed();

// 64 uniform bits.
uint64_t bits();
// Uniform in 0 .. n-1; n must satisfy 0 < n < 2^30, otherwise
// Global::Erreur("Random.int").
int32_t int_(int32_t n);
// x * u with u uniform in [0, 1).
double float_(double x);
// true and false equally likely.
bool bool_();
// Uniform in 0 .. n-1 for n > 0, and 0 for n <= 0 (any n up to 2^31 - 1).
int crandom(int n);

}  // namespace Random
