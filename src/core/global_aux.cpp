#include "core/global_aux.h"

#include <chrono>
#include <cstdlib>
#include <random>

#include "core/global.h"

namespace Global {

namespace {

int fresh_counter = 0;

// A 64-bit generator whose sequence for a given seed is fixed by the C++
// standard, so that a seed gives the same draws everywhere.
std::mt19937_64 generator;
uint64_t the_seed = 0;

uint64_t seed_from_environment() {
    if (const char* s = std::getenv("VYR_SEED")) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(s, &end, 10);
        if (end != s && *end == '\0') return v;
    }
    std::random_device rd;
    uint64_t a = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return a ^ (t * 0x9E3779B97F4A7C15ull);
}

}  // namespace

int (*default_random_hook)(int) = default_random_below;

std::string fresh_name(const std::string& s) {
    ++fresh_counter;
    return s + "_" + std::to_string(fresh_counter);
}

std::string pad_right(int width, const std::string& s) {
    if (width < 0 || s.size() >= static_cast<size_t>(width)) return s;
    return s + std::string(static_cast<size_t>(width) - s.size(), ' ');
}

std::string strip_backquote(const std::string& s) {
    if (!s.empty() && s[0] == '`') return s.substr(1);
    return s;
}

std::string string_of_STRING(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

void seed_default_random(uint64_t seed) {
    the_seed = seed;
    generator.seed(seed);
}

uint64_t default_random_seed() { return the_seed; }

int default_random_below(int n) {
    if (n <= 0) return 0;
    // Rejection of the top partial range keeps the draw exactly uniform.
    const uint64_t range = static_cast<uint64_t>(n);
    const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t x;
    do x = generator();
    while (x >= limit);
    return static_cast<int>(x % range);
}

int crandom(int n) {
    if (n <= 0 || match_random <= 0) return 0;
    return default_random_hook(n);
}

void init_aux() {
    fresh_counter = 0;
    seed_default_random(seed_from_environment());
    Hash::crandom_hook = crandom;
}

}  // namespace Global
