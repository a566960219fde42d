// Exact rationals, and the integer quotients, remainders, gcd and lcm built
// on them.
//
// Every module that computes with exact rationals goes through Number: the
// matrices of the Smith normal form, the gcd and lcm builtins and the
// group-based fields.  A rational is a GMP mpq_class, always kept in
// canonical form (lowest terms, positive denominator), so "an integer" means
// a rational whose denominator is 1, whatever its size.
//
// Two sign conventions live side by side on purpose:
//   - quo_int rounds toward zero while mod_int is always in [0, |b|), so the
//     pair is not a Euclidean division for a negative dividend (-7, 2 gives
//     -3 and 1);
//   - quo_num and mod_num are the Euclidean division on integers (-7, 2
//     gives -4 and 1; 7, -2 gives -3 and 1).
// gcd and lcm never normalise signs: the gcd is the last non-zero remainder
// of the Euclidean sequence, so gcd(4, -2) is -2 and gcd(-4, 0) is -4.
//
// A zero divisor raises Global::DivisionByZero; conversions that cannot be
// done exactly raise Global::Failure.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Number {

using num = mpq_class;
using big_int = mpz_class;

// The start-up self-test of the quotient and the remainder: silent when they
// agree with the Euclidean division of big integers, one line on standard
// output per disagreement otherwise.
void init();

// The rationals 0 and 1.
const num& zero();
const num& one();

// ---- The rational library ------------------------------------------------

num num_of_int(int64_t n);
num num_of_big_int(const big_int& n);
// "17", "-3/4", "6/8" (reduced); anything else is a failure.
num num_of_string(const std::string& s);

bool is_integer_num(const num& a);
// The integer a, failing when a is a fraction or does not fit 64 bits.
int64_t int_of_num(const num& a);
// The integer a, failing when a is a fraction.
big_int big_int_of_num(const num& a);
// The double nearest to a (ties to even); beyond the double range, an
// infinity of a's sign.
double float_of_num(const num& a);
// "17", "-3/4".
std::string string_of_num(const num& a);

inline num add_num(const num& a, const num& b) { return a + b; }
inline num sub_num(const num& a, const num& b) { return a - b; }
inline num mult_num(const num& a, const num& b) { return a * b; }
num div_num(const num& a, const num& b);
inline num minus_num(const num& a) { return -a; }
inline num abs_num(const num& a) { return abs(a); }
inline num succ_num(const num& a) { return a + 1; }
inline num pred_num(const num& a) { return a - 1; }
inline num square_num(const num& a) { return a * a; }
// a to the power n; a negative n inverts (a zero base then divides by zero).
num power_num(const num& a, int64_t n);

// -1, 0 or 1.
inline int sign_num(const num& a) { return sgn(a); }
// Negative, zero or positive as a < b, a = b, a > b.
inline int compare_num(const num& a, const num& b) { return cmp(a, b); }
inline bool eq_num(const num& a, const num& b) { return a == b; }
inline bool lt_num(const num& a, const num& b) { return a < b; }
inline bool le_num(const num& a, const num& b) { return a <= b; }
inline bool gt_num(const num& a, const num& b) { return a > b; }
inline bool ge_num(const num& a, const num& b) { return a >= b; }
inline num max_num(const num& a, const num& b) { return a < b ? b : a; }
inline num min_num(const num& a, const num& b) { return b < a ? b : a; }

num floor_num(const num& a);
num ceiling_num(const num& a);
// The integer part, rounded toward zero.
num integer_num(const num& a);
big_int numerator_num(const num& a);
big_int denominator_num(const num& a);

// ---- Big integers ----------------------------------------------------------

// The Euclidean division: a = q b + r with 0 <= r < |b|.
big_int quo_big_int(const big_int& a, const big_int& b);
big_int mod_big_int(const big_int& a, const big_int& b);

// ---- Quotients, remainders, gcd and lcm ------------------------------------

// a / b rounded toward zero.
int64_t quo_int(int64_t a, int64_t b);
// The remainder of a by |b|, in [0, |b|).
int64_t mod_int(int64_t a, int64_t b);

// The Euclidean quotient and remainder when a and b are integers; for
// fractions q = floor(a / b) and r = a - q b.
num quo_num(const num& a, const num& b);
num mod_num(const num& a, const num& b);

struct Bezout {
    num g, s, t;  // a s + b t = g
};
// The extended Euclidean algorithm over quo_num.
Bezout bezout_num(const num& a, const num& b);
num gcd_num(const num& a, const num& b);
// 0 when b is 0, else quo_num(a b, gcd_num(a, b)).
num lcm_num(const num& a, const num& b);
// Folds from the first element; the array must not be empty.
num gcd_num_array(const std::vector<num>& a);
num lcm_num_array(const std::vector<num>& a);

// The same over rationals, converted back with int_of_num.
int64_t gcd_int(int64_t a, int64_t b);
int64_t lcm_int(int64_t a, int64_t b);
int64_t gcd_int_array(const std::vector<int64_t>& a);
int64_t lcm_int_array(const std::vector<int64_t>& a);

}  // namespace Number
