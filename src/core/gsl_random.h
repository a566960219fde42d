// The GSL side of random numbers: one global generator, created once at
// start-up from GSL's environment defaults (GSL_RNG_TYPE, GSL_RNG_SEED;
// mt19937 with seed 0 otherwise) and never reseeded, and a table of
// quasi-random sequence generators addressed by the handles 0, 1, 2, ...
// in creation order.  Every call goes through Gsl::call, so a GSL error is
// Global::Erreur.
#pragma once

#include <string>
#include <vector>

namespace Gsl_random {

// Prints the start-up texts, installs the error handler, creates the global
// generator.  An unknown GSL_RNG_TYPE is reported on standard error and the
// default type is used instead.
void init();

std::string rng_name();
unsigned long rng_default_seed();
void rng_set_default_seed(unsigned long s);
unsigned long rng_min();
unsigned long rng_max();
unsigned long rng_get();
double rng_uniform();
double rng_uniformpos();
unsigned long rng_uniformint(unsigned long n);
// The distributions' parameters are checked before GSL sees them: its
// Poisson and binomial samplers never return for a parameter that is not a
// number, infinite or beyond the range they were written for, and give
// wrapped counts near that range.  A refused parameter raises the GSL
// invalid-argument error.
//   poisson:     0 <= mu <= kMaxPoissonMean
//   binomial:    0 <= p <= 1, 0 <= n <= UINT_MAX
//   gaussian:    sigma finite
//   exponential: mu finite, mu >= 0
inline constexpr double kMaxPoissonMean = 2147483648.0;  // 2^31
unsigned int rng_poisson(double mu);
unsigned int rng_binomial(double p, long n);
double rng_gaussian(double sigma);
double rng_exponential(double mu);

// Quasi-random generators.  A bad name or dimension (make) and an unknown
// handle (the others) raise Global::NotFound.
int make(const std::string& name, int d);
void init(int h);
const std::vector<double>& get(int h);
std::vector<double> sample(int h);
std::string name(int h);
int dimension(int h);

}  // namespace Gsl_random
