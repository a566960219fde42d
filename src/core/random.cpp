#include "core/random.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>

#include "core/failure.h"

namespace Random {

namespace {

std::mt19937_64 engine;
uint64_t seed_used = 0;

// Uniform in 0 .. n-1 without the bias of a plain modulo.  Draws come
// mostly in runs of one bound, so the last bound's limit is kept: one
// division a draw instead of two.
uint64_t last_bound = 0, last_limit = 0;
uint64_t below(uint64_t n) {
    if (n != last_bound) {
        last_limit = UINT64_MAX - UINT64_MAX % n;
        last_bound = n;
    }
    uint64_t limit = last_limit;
    uint64_t x;
    do x = engine();
    while (x >= limit);
    return x % n;
}

bool env_seed(uint64_t& out) {
    const char* s = std::getenv("VYR_SEED");
    if (!s || !*s) return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

}  // namespace

void seed(uint64_t s) {
    seed_used = s;
    engine.seed(s);
}

uint64_t current_seed() { return seed_used; }

void init() {
    uint64_t s;
    if (!env_seed(s)) {
        std::random_device rd;
        s = (uint64_t(rd()) << 32) ^ rd() ^
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    seed(s);
}

uint64_t bits() { return engine(); }

int32_t int_(int32_t n) {
    if (n <= 0 || n >= (1 << 30)) throw Global::Erreur("Random.int");
    return static_cast<int32_t>(below(static_cast<uint64_t>(n)));
}

double float_(double x) {
    double u = static_cast<double>(engine() >> 11) * 0x1.0p-53;
    return x * u;
}

bool bool_() { return below(2) == 1; }

int crandom(int n) {
    if (n <= 0) return 0;
    return static_cast<int>(below(static_cast<uint64_t>(n)));
}

}  // namespace Random
