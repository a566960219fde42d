/*
 * Wraps GSL's pseudo-random and quasi-random generators for the interpreter. The start-up init
 * must run before a pseudo-random draw, since it creates the one generator that such draws share
 * and advance. Quasi-random sequences live in a separate table: make appends an entry and returns
 * its index, and the functions taking a handle go through lookup to reach it. Parameters that the
 * samplers could not cope with are refused before GSL is entered.
 */
#include "core/gsl_random.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>

#include <gsl/gsl_qrng.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include "core/failure.h"
#include "core/global.h"
#include "core/gsl_wrap.h"

namespace Gsl_random {

namespace {

gsl_rng* generator = nullptr;

// The length of point is the sequence's dimension; get writes into it and dimension reads its
// size.
struct Qrng {
    gsl_qrng* q;
    std::vector<double> point;
};
// Handles are never removed, so the handle is the index.
std::vector<Qrng>* qrngs = nullptr;

gsl_rng* global_rng() {
    if (!generator) throw Global::Failure(Global::internal_error("Gsl_random", "the generator is not created"));
    return generator;
}

Qrng& lookup(int h) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!qrngs || h < 0 || static_cast<size_t>(h) >= qrngs->size()) throw Global::NotFound();
    return (*qrngs)[static_cast<size_t>(h)];
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: gsl_random.cpp,v $", "$Revision: 1.3 $", "$Date: 2013-11-27 02:32:33 $");
    std::fputs("(* loading and initialisation of GSL funs into user space ... ", stdout);
    std::fflush(stdout);
    // Installed before the first GSL call that can fail, because GSL's own handler aborts the
    // process. The clear that follows makes an error pending after gsl_rng_env_setup one of its
    // own.
    Gsl::install();
    Gsl::clear();
    gsl_rng_env_setup();
    if (Gsl::pending()) {
        // An unrecognised GSL_RNG_TYPE: say so and keep the library's default.
        std::fprintf(stderr, "%s; using mt19937\n", Gsl::failure_text(Gsl::pending_code(), Gsl::pending_reason()).c_str());
        Gsl::clear();
        // After an unknown type name GSL leaves gsl_rng_default null, and gsl_rng_alloc below
        // would dereference it.
        gsl_rng_default = gsl_rng_mt19937;
    }
    if (generator) gsl_rng_free(generator);
    generator = Gsl::call([] { return gsl_rng_alloc(gsl_rng_default); });
    if (!generator) throw Global::Failure(Global::internal_error("Gsl_random", "cannot create the generator"));
    if (!qrngs) qrngs = new std::vector<Qrng>();
    qrngs->reserve(9);
    std::fputs("done *)\n", stdout);
    std::fflush(stdout);
}

std::string rng_name() { return gsl_rng_name(global_rng()); }
unsigned long rng_default_seed() { return gsl_rng_default_seed; }
// Takes effect at the next gsl_rng_alloc; the existing generator goes on with its stream.
void rng_set_default_seed(unsigned long s) { gsl_rng_default_seed = s; }
unsigned long rng_min() { return gsl_rng_min(global_rng()); }
unsigned long rng_max() { return gsl_rng_max(global_rng()); }
unsigned long rng_get() { return Gsl::call([] { return gsl_rng_get(global_rng()); }); }
double rng_uniform() { return Gsl::call([] { return gsl_rng_uniform(global_rng()); }); }
double rng_uniformpos() { return Gsl::call([] { return gsl_rng_uniform_pos(global_rng()); }); }
unsigned long rng_uniformint(unsigned long n) {
    return Gsl::call([n] { return gsl_rng_uniform_int(global_rng(), n); });
}
unsigned int rng_poisson(double mu) {
    // The sampler peels off gamma variates of 7/8 of the mean as unsigned
    // ints: the mean bounds both that and the count it accumulates.
    if (!(mu >= 0.0 && mu <= kMaxPoissonMean))
        Gsl::invalid_argument("invalid mu, either not a finite number, negative or larger than 2^31");
    return Gsl::call([mu] { return gsl_ran_poisson(global_rng(), mu); });
}
unsigned int rng_binomial(double p, long n) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(p >= 0.0 && p <= 1.0)) Gsl::invalid_argument("invalid p, either not a number or outside [0, 1]");
    // Checked before narrowing: 4294967296 trials would otherwise become 0.
    if (n < 0 || n > static_cast<long>(UINT_MAX)) Gsl::invalid_argument("invalid n, a negative number of trials");
    auto trials = static_cast<unsigned int>(n);
    return Gsl::call([p, trials] { return gsl_ran_binomial(global_rng(), p, trials); });
}
double rng_gaussian(double sigma) {
    if (!std::isfinite(sigma)) Gsl::invalid_argument("invalid sigma, not a finite number");
    return Gsl::call([sigma] { return gsl_ran_gaussian(global_rng(), sigma); });
}
double rng_exponential(double mu) {
    if (!(mu >= 0.0 && std::isfinite(mu))) Gsl::invalid_argument("invalid mu, either not a finite number or negative");
    return Gsl::call([mu] { return gsl_ran_exponential(global_rng(), mu); });
}

// The name matches in any letter case, and the bounds on d are those of the GSL type chosen. The
// first call returns 0, the next 1.
int make(const std::string& name, int d) {
    std::string up = name;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const gsl_qrng_type* type;
    if (up == "NIEDERREITER2" && d >= 1 && d <= 12) type = gsl_qrng_niederreiter_2;
    else if (up == "SOBOL" && d >= 1 && d <= 40) type = gsl_qrng_sobol;
    else throw Global::NotFound();
    gsl_qrng* q = Gsl::call([type, d] { return gsl_qrng_alloc(type, static_cast<unsigned int>(d)); });
    if (!q) throw Global::Failure(Global::internal_error("Gsl_random", "cannot create a quasi-random generator"));
    if (!qrngs) qrngs = new std::vector<Qrng>();
    qrngs->push_back(Qrng{q, std::vector<double>(static_cast<size_t>(d), 0.0)});
    return static_cast<int>(qrngs->size() - 1);
}

// Restarts the sequence from its first point.
void init(int h) {
    Qrng& e = lookup(h);
    Gsl::call([&e] { gsl_qrng_init(e.q); });
}

// The result refers to the table entry: the next get on h overwrites it, and a make that grows the
// table can move it, so copy what must last.
const std::vector<double>& get(int h) {
    Qrng& e = lookup(h);
    Gsl::call([&e] { return gsl_qrng_get(e.q, e.point.data()); });
    return e.point;
}

// Advances the same sequence as get but leaves the stored point alone: get, sample, get yield
// points 1, 2 and 3.
std::vector<double> sample(int h) {
    Qrng& e = lookup(h);
    std::vector<double> p(e.point.size(), 0.0);
    Gsl::call([&e, &p] { return gsl_qrng_get(e.q, p.data()); });
    return p;
}

std::string name(int h) { return gsl_qrng_name(lookup(h).q); }

int dimension(int h) { return static_cast<int>(lookup(h).point.size()); }

}  // namespace Gsl_random
