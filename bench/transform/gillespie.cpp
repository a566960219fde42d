// The Gillespie simulation of gillespie.vyr as a hand-written loop over
// the counts of the three species.
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

// gillespie2.cpp includes this file with twice the molecules.
#ifndef MOLECULES
#define MOLECULES 100000
#endif

// Draws a random waiting time for every rule, fires the rule with the shortest one, and repeats
// for at most 100000 events. The fixed seed repeats the same draws for a given library.
int main() {
    enum { A, B, C };
    struct Rule {
        int need[3];
        double rate;
        int made[3];
    };
    const Rule rules[3] = {{{1, 1, 0}, 0.00001, {0, 0, 1}}, {{0, 0, 1}, 1.0, {1, 1, 0}}, {{1, 0, 0}, 0.01, {0, 0, 0}}};
    const long n = MOLECULES;
    long count[3] = {n / 2, n / 2, 0};
    std::mt19937_64 gen(1);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    double tau = 0;
    for (int e = 0; e < 100000; ++e) {
        double best = std::numeric_limits<double>::infinity();
        int chosen = -1;
        for (int r = 0; r < 3; ++r) {
            // Counts the distinct choices of reactants; a species with count 0 contributes a
            // factor 0, so its rule gets an infinite time.
            double ways = 1;
            for (int s = 0; s < 3; ++s)
                for (int k = 0; k < rules[r].need[s]; ++k) ways *= double(count[s] - k) / (k + 1);
            double a = rules[r].rate * ways;
            // The draw lies in [0, 1), so u is above 0 and 1.0 / u stays finite.
            double u = 1.0 - uniform(gen);
            double t = a > 0 ? std::log(1.0 / u) / a : std::numeric_limits<double>::infinity();
            if (t < best) best = t, chosen = r;
        }
        // No rule had a finite time, so the state can no longer change.
        if (chosen < 0) break;
        tau += best;
        for (int s = 0; s < 3; ++s) count[s] += rules[chosen].made[s] - rules[chosen].need[s];
    }
    // No rule changes B + C, so this prints n / 2, 50000 by default.
    std::printf("%ld\n", count[B] + count[C]);
}
