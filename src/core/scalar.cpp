/*
 * Carries out the interpreter's operations on scalar values: arithmetic, powers, comparisons,
 * conversions, text, random numbers and truth values, with a function for each supported
 * combination of argument kinds. Most functions receive their arguments already unpacked as
 * int32_t, double, mpz_class or std::string, bring mixed kinds to a common one, compute, and pack
 * the result into a Value. Int results are narrowed to 31 bits, while bint results are exact. A
 * failure comes back as an undef value, as a thrown Global::Erreur or through Valeur::raise_error,
 * depending on the operation. The shared state is the set of undef constants and the gensym
 * counter, so init() has to run before the operations are used. The functions whose names end in
 * _owned take an argument array and may change its strings in place when nobody else holds them.
 */
#include "core/scalar.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gsl/gsl_sf_gamma.h>

#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/gsl_random.h"
#include "core/gsl_wrap.h"
#include "core/int_case.h"
#include "core/interrupt.h"
#include "core/number.h"
#include "core/random.h"
#include "core/type.h"

namespace Scalar {

namespace {

// Shared reasons of the undefined values answered by many calls.
Value u_mod_zero, u_intof_bint, u_intof_string, u_floatof_string, u_empty, u_iter, u_qrng_init;
// Like the group above, these hold their reasons only after init() has run; before that they are
// plain default Values.
Value u_string_get, u_string_make_bounds, u_string_make_create, u_string_sub;

// Incremented before use, so the first generated name after init() ends in 1. The counter is
// shared by all prefixes.
long gensym_counter = 0;

// Builds an undef that can be handed out any number of times without allocating. The reason text
// is made once per constant and is meant to live until the program ends.
Value shared_undef(const char* reason) {
    Bytes* b = new Bytes(reason);
    // Copies of the constant raise and lower this count. Starting it at kImmortal keeps balanced
    // copies from ever bringing it to zero, so the text is not freed while the constant still
    // points to it.
    b->make_immortal();
    return Value::undef(b);
}

// Builds the answer for two kinds that an operation does not combine. With op "add" and join " to
// a " the text reads "cannot add a X to a Y", where X and Y are the constructor names of the
// arguments. The undef is returned, not thrown, so evaluation goes on with it.
Value cannot(const char* op, const char* join, const Value& a, const Value& b) {
    return Value::undef(std::string("cannot ") + op + " a " + Valeur::constructor_string(a) + join +
                        Valeur::constructor_string(b));
}

// Lets an int take part in exact arithmetic with a bint. Every int32_t fits in a long, so nothing
// is lost.
mpz_class widen(int32_t n) { return mpz_class(static_cast<long>(n)); }

// GMP's cmp promises only the sign of its result, not its size. The compareVyrVal functions pass
// it through here to answer exactly -1, 0 or 1.
int sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

}  // namespace

// ---- The number model -------------------------------------------------------

int32_t int_of_double(double x) {
    // Compare before converting: the conversion of an out-of-range double is
    // undefined behaviour.
    if (!(x > -2147483648.0 && x < 2147483648.0)) return 0;
    // The cast drops the fraction toward zero, then wrap31 narrows to 31 bits: 2.9 gives 2, and
    // 1073741824.0 (2^30) passes the range test but wraps to -1073741824. A nan fails both
    // comparisons of that test, so the negated form sends it to 0 as well.
    return wrap31(static_cast<int64_t>(x));
}

// An integer of at most 53 bits is exactly a double, so the direct conversion is enough. Above
// that, GMP's get_d would simply cut off the low bits, so larger values go through Number instead.
// The size test ignores the sign.
double bint_to_double(const mpz_class& z) {
    if (mpz_sizeinbase(z.get_mpz_t(), 2) <= 53) return z.get_d();
    return Number::float_of_num(Number::num_of_big_int(z));
}

// Prints 12 significant digits, so close doubles may share one text: 0.1 + 0.2 prints as 0.3.
// Infinities and nan are named first because the steps below would put a dot after them.
std::string string_of_float(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "infinity" : "neg_infinity";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", x);
    std::string s = buf;
    // A whole number printed by %g looks like an int, so a dot is added: 3.0 gives "3.". A text
    // that already has a dot or an exponent, such as "1e+20", is left alone.
    if (s.find_first_of(".eE") == std::string::npos) s += '.';
    return s;
}

// Reads an optional minus, an optional 0x, 0o or 0b prefix, then digits. The whole text must fit
// this form: blanks and a leading plus are refused. The result is false on failure, and out is
// then left as it was.
bool read_int(const std::string& s, int32_t& out) {
    size_t i = 0, n = s.size();
    bool neg = false;
    if (i < n && s[i] == '-') neg = true, ++i;
    int base = 10;
    // Asking for a character after the zero keeps a lone "0" decimal. A bare "0x" gets past this
    // point with no digits left and is refused by the digit count at the end.
    if (i + 1 < n && s[i] == '0') {
        char c = s[i + 1];
        if (c == 'x' || c == 'X') base = 16;
        else if (c == 'o' || c == 'O') base = 8;
        else if (c == 'b' || c == 'B') base = 2;
        if (base != 10) i += 2;
    }
    // The limit is checked after every digit, so v is below 2^31 before each multiplication by at
    // most 16. The 64-bit value therefore cannot overflow, however long the text is.
    uint64_t v = 0;
    // A prefixed text may reach 2^31 - 1; a decimal one 2^30 (for -2^30).
    const uint64_t limit = base == 10 ? (neg ? (uint64_t(1) << 30) : (uint64_t(1) << 30) - 1) : (uint64_t(1) << 31) - 1;
    int digits = 0;
    for (; i < n; ++i) {
        char c = s[i];
        // Underscores may separate digits but not come before the first one: "1_000" is 1000, "_1"
        // is refused, and "1_" is accepted as 1.
        if (c == '_' && digits > 0) continue;
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // Letters were turned into 10 to 15 whatever the base, so this is the test that refuses
        // "1f" in decimal and a 2 after 0b.
        if (d >= base) return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (v > limit) return false;
        ++digits;
    }
    if (digits == 0) return false;
    int64_t signed_v = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    // Prefixed texts may use all 31 bits, and the top bit then becomes the sign: 0x7fffffff is
    // 2^31 - 1 and wraps to -1, and 0x40000000 gives -2^30. Decimal texts are already within range
    // and pass through unchanged.
    out = wrap31(signed_v);
    return true;
}

// Drops every underscore, wherever it stands, and leaves the rest to strtod, so "1_000.5" is
// 1000.5. What strtod takes is taken here too: leading blanks, hexadecimal floats, "inf" and
// "nan". A text too large for a double gives an infinity, not a failure.
bool read_float(const std::string& s, double& out) {
    std::string t;
    t.reserve(s.size());
    for (char c : s)
        if (c != '_') t += c;
    // The empty text must be stopped here: strtod would consume nothing, its end pointer would
    // equal the end of the text, and the check below would take that for success.
    if (t.empty() || t.find('\0') != std::string::npos) return false;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // The number has to reach the end of the text, so "1.5x" and "1.5 " are both refused.
    if (end != t.c_str() + t.size()) return false;
    out = v;
    return true;
}

// Reads a decimal integer of any length. Blanks, line ends and backslashes between digits are
// skipped, so a long number may be spread over several lines. A sign counts only as the very first
// character, so " -5" is refused, and underscores are refused too, unlike in read_int.
bool read_bint(const std::string& s, mpz_class& out) {
    size_t i = 0, n = s.size();
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i] == '-', ++i;
    std::string digits;
    for (; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') digits += c;
        else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\\') continue;
        else return false;
    }
    if (digits.empty()) return false;
    // The string now holds only decimal digits, and at least one. The sign is applied afterwards.
    if (out.set_str(digits, 10) != 0) return false;
    if (neg) out = -out;
    return true;
}

// Does not return, and callers depend on that: euclid_divmod goes straight on to GMP, which must
// not be given a zero divisor.
void division_by_zero() { throw Global::Erreur("Division_by_zero"); }

// ---- Sums, differences, products, quotients ----------------------------------

Value add_int_bint(int32_t a, const mpz_class& b) { return Value::bint(widen(a) + b); }
Value add_bint_int(const mpz_class& a, int32_t b) { return Value::bint(a + widen(b)); }
Value add_bint_bint(const mpz_class& a, const mpz_class& b) { return Value::bint(a + b); }
// A bint meeting a float is turned into a double, so the sum is a float and digits beyond double
// precision are lost. The other mixed operations follow the same rule.
Value add_float_bint(double a, const mpz_class& b) { return Value::of_float(a + bint_to_double(b)); }
Value add_bint_float(const mpz_class& a, double b) { return Value::of_float(bint_to_double(a) + b); }
Value add_any_any(const Value& a, const Value& b) { return cannot("add", " to a ", a, b); }

Value sub_int_bint(int32_t a, const mpz_class& b) { return Value::bint(widen(a) - b); }
Value sub_bint_int(const mpz_class& a, int32_t b) { return Value::bint(a - widen(b)); }
Value sub_bint_bint(const mpz_class& a, const mpz_class& b) { return Value::bint(a - b); }
Value sub_float_bint(double a, const mpz_class& b) { return Value::of_float(a - bint_to_double(b)); }
Value sub_bint_float(const mpz_class& a, double b) { return Value::of_float(bint_to_double(a) - b); }
Value sub_any_any(const Value& a, const Value& b) { return cannot("sub", " to a ", a, b); }

Value mult_int_bint(int32_t a, const mpz_class& b) { return Value::bint(widen(a) * b); }
Value mult_bint_int(const mpz_class& a, int32_t b) { return Value::bint(a * widen(b)); }
Value mult_bint_bint(const mpz_class& a, const mpz_class& b) { return Value::bint(a * b); }
Value mult_float_bint(double a, const mpz_class& b) { return Value::of_float(a * bint_to_double(b)); }
Value mult_bint_float(const mpz_class& a, double b) { return Value::of_float(bint_to_double(a) * b); }
Value mult_any_any(const Value& a, const Value& b) { return cannot("mult", " to a ", a, b); }

// Finds q and r with a = q b + r and 0 <= r < |b|. For a = 7 and b = -2, the floor division gives
// q = -4 and r = -1; the correction makes them -3 and 1, and (-3)(-2) + 1 = 7. For a = -7 and b =
// 2 it gives -4 and 1 directly. Since b is read again after the division, q and r must be objects
// other than b.
void euclid_divmod(const mpz_class& a, const mpz_class& b, mpz_class& q, mpz_class& r) {
    if (sgn(b) == 0) division_by_zero();
    // GMP's Euclidean division: the remainder is never negative.
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    if (sgn(r) < 0) {
        // fdiv rounds toward minus infinity: with a negative divisor the
        // remainder takes the divisor's sign, so move one step.
        r -= b;
        q += 1;
    }
}

namespace {
mpz_class euclid_quotient(const mpz_class& a, const mpz_class& b) {
    mpz_class q, r;
    euclid_divmod(a, b, q, r);
    return q;
}
mpz_class euclid_remainder(const mpz_class& a, const mpz_class& b) {
    mpz_class q, r;
    euclid_divmod(a, b, q, r);
    return r;
}
}  // namespace

// Truncates toward zero, while the bint forms below use the Euclidean quotient: -7 divided by 2 is
// -3 here and -4 there. The division runs in 64 bits so that the smallest int divided by -1 cannot
// overflow before int_value narrows it.
Value div_int_int(int32_t a, int32_t b) {
    if (b == 0) division_by_zero();
    return int_value(int64_t(a) / int64_t(b));
}
Value div_int_bint(int32_t a, const mpz_class& b) { return Value::bint(euclid_quotient(widen(a), b)); }
Value div_bint_int(const mpz_class& a, int32_t b) { return Value::bint(euclid_quotient(a, widen(b))); }
Value div_bint_bint(const mpz_class& a, const mpz_class& b) { return Value::bint(euclid_quotient(a, b)); }
// A zero divisor does not throw in the float forms: IEEE division answers an infinity, or nan for
// zero by zero.
Value div_float_bint(double a, const mpz_class& b) { return Value::of_float(a / bint_to_double(b)); }
Value div_bint_float(const mpz_class& a, double b) { return Value::of_float(bint_to_double(a) / b); }
Value div_any_any(const Value& a, const Value& b) { return cannot("div", " to a ", a, b); }

// ---- Powers ------------------------------------------------------------------

double puissance(double x, double y) { return std::exp(y * std::log(x)); }

// Computes x to the power n modulo 2^31, with one squaring per bit of n. For x = 3 and n = 5
// (binary 101), result becomes 3, base goes 9 then 81, and result ends at 243. Reducing after each
// product keeps the factors small enough for the next one to fit in 64 bits. An n of 0 gives 1,
// even for x = 0.
int32_t auxpower_int(int32_t x, uint64_t n) {
    // Square and multiply; any order gives the same result in Z/2^31.
    int64_t result = 1, base = x;
    while (n > 0) {
        if (n & 1) result = wrap31(result * base);
        n >>= 1;
        if (n) base = wrap31(base * base);
    }
    return static_cast<int32_t>(result);
}

// Expects n >= 0, and its callers test the sign first. The bases 0, 1 and -1 are answered before
// any size check because their powers stay small for every exponent. The test on n comes before
// the one on x, so 0 to the power 0 is 1.
mpz_class exact_power(const mpz_class& x, const mpz_class& n) {
    if (sgn(n) == 0) return 1;
    if (sgn(x) == 0) return 0;
    if (x == 1) return 1;
    if (x == -1) return mpz_odd_p(n.get_mpz_t()) ? -1 : 1;
    // |x| >= 2, so the result has about n log2|x| >= n bits.
    const unsigned long kMaxBits = 1ul << 26;
    if (!n.fits_ulong_p() || n.get_ui() > kMaxBits) throw Global::Erreur("pow: exact power too large");
    unsigned long e = n.get_ui();
    long ex = 0;
    double mant = mpz_get_d_2exp(&ex, x.get_mpz_t());  // |x| = |mant| 2^ex, |mant| in [0.5, 1)
    // Estimates the size of the result without computing it, from log2|x| = ex + log2|mant|. For x
    // = 10, mant is 0.625 and ex is 4, so log2|x| is about 3.32, and an exponent of 100 gives
    // about 332 bits.
    double bits = double(e) * (double(ex) + std::log2(std::fabs(mant)));
    // The first test bounds the exponent alone; this one catches a large base with a moderate
    // exponent. The cap of 2^26 bits amounts to 8 MiB for one result.
    if (bits > double(kMaxBits)) throw Global::Erreur("pow: exact power too large");
    mpz_class r;
    mpz_pow_ui(r.get_mpz_t(), x.get_mpz_t(), e);
    return r;
}

// In the pow family an integer base with a non-negative integer exponent gives an exact bint, even
// for two ints. A negative exponent goes through exp(y log x) and gives a float, which is nan for
// a negative base because its logarithm is.
Value pow_int_int(int32_t x, int32_t y) {
    if (y >= 0) return Value::bint(exact_power(widen(x), widen(y)));
    return Value::of_float(puissance(double(x), double(y)));
}
Value pow_bint_int(const mpz_class& x, int32_t y) {
    if (y >= 0) return Value::bint(exact_power(x, widen(y)));
    return Value::of_float(puissance(bint_to_double(x), double(y)));
}
Value pow_int_bint(int32_t x, const mpz_class& y) {
    if (sgn(y) >= 0) return Value::bint(exact_power(widen(x), y));
    return Value::of_float(puissance(double(x), bint_to_double(y)));
}
Value pow_bint_bint(const mpz_class& x, const mpz_class& y) {
    if (sgn(y) >= 0) return Value::bint(exact_power(x, y));
    return Value::of_float(puissance(bint_to_double(x), bint_to_double(y)));
}
// A float on either side makes the result a float, even when the exponent is a whole number. No
// exact power is tried.
Value pow_float_int(double x, int32_t y) { return Value::of_float(puissance(x, double(y))); }
Value pow_int_float(int32_t x, double y) { return Value::of_float(puissance(double(x), y)); }
Value pow_float_float(double x, double y) { return Value::of_float(puissance(x, y)); }
Value pow_any_any(const Value& a, const Value& b) { return cannot("power", " to a ", a, b); }

// Unlike pow_int_int, this stays in the int kind and wraps: 2 to the power 30 gives -2^30 here but
// the bint 1073741824 there. A negative exponent gives the float inverse of the int power, so 2 to
// the power -2 is 1 / 4 = 0.25.
Value power_int_int(int32_t x, int32_t n) {
    if (n >= 0) return Value::of_int(auxpower_int(x, static_cast<uint64_t>(n)));
    // -n is at most 2^30, which the wrapping power takes as it is.
    return Value::of_float(1.0 / double(auxpower_int(x, static_cast<uint64_t>(-int64_t(n)))));
}
// Non-negative exponents share exact_power with the pow family. Negative ones use std::pow, which
// accepts a negative base with a whole exponent: -2 to the power -1 is -0.5.
Value power_bint_bint(const mpz_class& x, const mpz_class& y) {
    if (sgn(y) >= 0) return Value::bint(exact_power(x, y));
    return Value::of_float(std::pow(bint_to_double(x), bint_to_double(y)));
}
Value power_int_bint(int32_t x, const mpz_class& y) { return power_bint_bint(widen(x), y); }
Value power_bint_int(const mpz_class& x, int32_t y) { return power_bint_bint(x, widen(y)); }
Value power_float_float(double x, double y) { return Value::of_float(std::pow(x, y)); }
Value power_float_int(double x, int32_t y) { return Value::of_float(std::pow(x, double(y))); }
Value power_int_float(int32_t x, double y) { return Value::of_float(std::pow(double(x), y)); }
Value power_float_bint(double x, const mpz_class& y) { return Value::of_float(std::pow(x, bint_to_double(y))); }
Value power_bint_float(const mpz_class& x, double y) { return Value::of_float(std::pow(bint_to_double(x), y)); }

// ---- Remainders, gcd, lcm, successor, absolute value ---------------------------

Value modulo_int_int(int32_t a, int32_t b) {
    // A zero divisor gives an undef here, whereas div_int_int throws.
    if (b == 0) return u_mod_zero;
    // The C++ remainder takes the sign of the dividend, so -7 modulo 2 is -1, while the bint form
    // gives 1. The 64-bit operands avoid the overflow of the smallest int32_t against -1.
    return Value::of_int(static_cast<int32_t>(int64_t(a) % int64_t(b)));
}
Value modulo_bint_bint(const mpz_class& a, const mpz_class& b) {
    // This test has to come before euclid_remainder, which would throw on a zero divisor instead
    // of answering the undef.
    if (sgn(b) == 0) return u_mod_zero;
    return Value::bint(euclid_remainder(a, b));
}
Value modulo_int_bint(int32_t a, const mpz_class& b) { return modulo_bint_bint(widen(a), b); }
Value modulo_bint_int(const mpz_class& a, int32_t b) { return modulo_bint_bint(a, widen(b)); }
// In the float forms fmod keeps the sign of the first operand, and a zero divisor gives nan, not
// the undef of the integer forms.
Value modulo_int_float(int32_t a, double b) { return Value::of_float(std::fmod(double(a), b)); }
Value modulo_float_int(double a, int32_t b) { return Value::of_float(std::fmod(a, double(b))); }
Value modulo_float_float(double a, double b) { return Value::of_float(std::fmod(a, b)); }
Value modulo_bint_float(const mpz_class& a, double b) { return Value::of_float(std::fmod(bint_to_double(a), b)); }
Value modulo_float_bint(double a, const mpz_class& b) { return Value::of_float(std::fmod(a, bint_to_double(b))); }

Value gcd_int_int(int32_t a, int32_t b) { return int_value(Number::gcd_int(a, b)); }
// The operands are converted to Number's num type, and the result is converted back to a bint. The
// mixed forms widen their int and come through here, as the lcm forms do with lcm_bint_bint.
Value gcd_bint_bint(const mpz_class& a, const mpz_class& b) {
    return Value::bint(Number::big_int_of_num(Number::gcd_num(Number::num_of_big_int(a), Number::num_of_big_int(b))));
}
Value gcd_int_bint(int32_t a, const mpz_class& b) { return gcd_bint_bint(widen(a), b); }
Value gcd_bint_int(const mpz_class& a, int32_t b) { return gcd_bint_bint(a, widen(b)); }
// An lcm beyond the int range wraps, like every other int result.
Value lcm_int_int(int32_t a, int32_t b) { return int_value(Number::lcm_int(a, b)); }
Value lcm_bint_bint(const mpz_class& a, const mpz_class& b) {
    return Value::bint(Number::big_int_of_num(Number::lcm_num(Number::num_of_big_int(a), Number::num_of_big_int(b))));
}
Value lcm_int_bint(int32_t a, const mpz_class& b) { return lcm_bint_bint(widen(a), b); }
Value lcm_bint_int(const mpz_class& a, int32_t b) { return lcm_bint_bint(a, widen(b)); }

Value succ_bint(const mpz_class& n) { return Value::bint(n + 1); }
Value abs_bint(const mpz_class& n) { return Value::bint(abs(n)); }
Value abs_float(double x) { return Value::of_float(std::fabs(x)); }

// ---- Order comparisons and selections ------------------------------------------

#define VYR_SCALAR_ORDER(name, op, text)                                                                       \
    Value name##_int_int(int32_t a, int32_t b) { return Valeur::of_bool(a op b); }                              \
    Value name##_float_float(double a, double b) { return Valeur::of_bool(a op b); }                            \
    Value name##_string_string(const std::string& a, const std::string& b) {                                   \
        return Valeur::of_bool(a.compare(b) op 0);                                                              \
    }                                                                                                           \
    Value name##_bint_bint(const mpz_class& a, const mpz_class& b) { return Valeur::of_bool(cmp(a, b) op 0); } \
    Value name##_int_bint(int32_t a, const mpz_class& b) { return Valeur::of_bool(cmp(widen(a), b) op 0); }   \
    Value name##_bint_int(const mpz_class& a, int32_t b) { return Valeur::of_bool(cmp(a, widen(b)) op 0); }   \
    Value name##_float_int(double a, int32_t b) { return Valeur::of_bool(a op double(b)); }                    \
    Value name##_int_float(int32_t a, double b) { return Valeur::of_bool(double(a) op b); }                    \
    Value name##_float_bint(double a, const mpz_class& b) { return Valeur::of_bool(a op bint_to_double(b)); } \
    Value name##_bint_float(const mpz_class& a, double b) { return Valeur::of_bool(bint_to_double(a) op b); } \
    Value name##_any_any(const Value& a, const Value& b) {                                                      \
        return Valeur::raise_error(std::string("numerical comparaison (" text ") between: ") +                  \
                                   Valeur::constructor_string(a) + " and " + Valeur::constructor_string(b) +    \
                                   " does not make sense (use 'compare)");                                      \
    }
// std::string::compare is unsigned byte-wise, a proper prefix first.
VYR_SCALAR_ORDER(leq, <=, "<=")
VYR_SCALAR_ORDER(lt, <, "<")
VYR_SCALAR_ORDER(geq, >=, ">=")
VYR_SCALAR_ORDER(gt, >, ">")
#undef VYR_SCALAR_ORDER

Value eq_int_int(int32_t a, int32_t b) { return Value::of_bool(a == b); }
Value neq_int_int(int32_t a, int32_t b) { return Value::of_bool(a != b); }

// Recognises an int operation by the address of its function. The result is Other for every
// pointer not listed, so a function given its own IntOp has to be added here to be recognised.
IntOp int_op(IntBinary f) {
    if (f == &add_int_int) return IntOp::Add;
    if (f == &sub_int_int) return IntOp::Sub;
    if (f == &mult_int_int) return IntOp::Mul;
    if (f == &lt_int_int) return IntOp::Lt;
    if (f == &gt_int_int) return IntOp::Gt;
    if (f == &leq_int_int) return IntOp::Leq;
    if (f == &geq_int_int) return IntOp::Geq;
    if (f == &div_int_int) return IntOp::Div;
    if (f == &modulo_int_int) return IntOp::Mod;
    if (f == &eq_int_int) return IntOp::Eq;
    if (f == &neq_int_int) return IntOp::Neq;
    return IntOp::Other;
}

// maximum keeps the first when first >= second, minimum when first <= second;
// a nan makes the comparison false, so the second wins.
Value maximum_int_int(const Value& a, const Value& b) { return a.as_int() >= b.as_int() ? a : b; }
Value maximum_float_float(const Value& a, const Value& b) { return a.as_float() >= b.as_float() ? a : b; }
Value maximum_string_string(const Value& a, const Value& b) { return a.as_bytes().compare(b.as_bytes()) >= 0 ? a : b; }
// When kinds differ the result takes the wider kind whichever side wins: the maximum of 1.5 and
// the int 2 is the float 2.0, not the int.
Value maximum_float_int(const Value& a, const Value& b) {
    double x = a.as_float(), y = double(b.as_int());
    return Value::of_float(x >= y ? x : y);
}
Value maximum_int_float(const Value& a, const Value& b) {
    double x = double(a.as_int()), y = b.as_float();
    return Value::of_float(x >= y ? x : y);
}
Value maximum_bint_bint(const Value& a, const Value& b) { return cmp(a.as_bint(), b.as_bint()) >= 0 ? a : b; }
// The int is widened on return too, so the result is a bint on both paths: the int 5 against the
// bint 3 gives the bint 5.
Value maximum_int_bint(const Value& a, const Value& b) {
    return cmp(widen(a.as_int()), b.as_bint()) >= 0 ? Value::bint(widen(a.as_int())) : b;
}
Value maximum_bint_int(const Value& a, const Value& b) {
    return cmp(a.as_bint(), widen(b.as_int())) >= 0 ? a : Value::bint(widen(b.as_int()));
}
Value maximum_float_bint(const Value& a, const Value& b) {
    double x = a.as_float(), y = bint_to_double(b.as_bint());
    return Value::of_float(x >= y ? x : y);
}
Value maximum_bint_float(const Value& a, const Value& b) {
    double x = bint_to_double(a.as_bint()), y = b.as_float();
    return Value::of_float(x >= y ? x : y);
}

Value minimum_int_int(const Value& a, const Value& b) { return a.as_int() <= b.as_int() ? a : b; }
Value minimum_float_float(const Value& a, const Value& b) { return a.as_float() <= b.as_float() ? a : b; }
Value minimum_string_string(const Value& a, const Value& b) { return a.as_bytes().compare(b.as_bytes()) <= 0 ? a : b; }
// Mixed minima follow the same kind rule as the maxima: with a float on one side, the result is a
// float even if the integer is smaller.
Value minimum_float_int(const Value& a, const Value& b) {
    double x = a.as_float(), y = double(b.as_int());
    return Value::of_float(x <= y ? x : y);
}
Value minimum_int_float(const Value& a, const Value& b) {
    double x = double(a.as_int()), y = b.as_float();
    return Value::of_float(x <= y ? x : y);
}
Value minimum_bint_bint(const Value& a, const Value& b) { return cmp(a.as_bint(), b.as_bint()) <= 0 ? a : b; }
Value minimum_int_bint(const Value& a, const Value& b) {
    return cmp(widen(a.as_int()), b.as_bint()) <= 0 ? Value::bint(widen(a.as_int())) : b;
}
Value minimum_bint_int(const Value& a, const Value& b) {
    return cmp(a.as_bint(), widen(b.as_int())) <= 0 ? a : Value::bint(widen(b.as_int()));
}
Value minimum_float_bint(const Value& a, const Value& b) {
    double x = a.as_float(), y = bint_to_double(b.as_bint());
    return Value::of_float(x <= y ? x : y);
}
Value minimum_bint_float(const Value& a, const Value& b) {
    double x = bint_to_double(a.as_bint()), y = b.as_float();
    return Value::of_float(x <= y ? x : y);
}

namespace {
// Through the forward cell, read at each call: the value order installed by
// the builtins.
int compare_through_cell(const Value& a, const Value& b) {
    Value c = Dispatch_sig::compareVyrVal(a, b);
    // The order is looked up at run time, so its answer is checked to be an int before it is read
    // as one.
    if (!c.is_int()) Valeur::error_bad_type("int", c);
    return c.as_int();
}
}  // namespace

// The test is strict, so values that compare equal give the second argument, whereas the int and
// string forms above keep the first. The same holds for minimum_any_any.
Value maximum_any_any(const Value& a, const Value& b) { return compare_through_cell(a, b) > 0 ? a : b; }
Value minimum_any_any(const Value& a, const Value& b) { return compare_through_cell(a, b) < 0 ? a : b; }

Value compareVyrVal_bint_bint(const mpz_class& a, const mpz_class& b) { return Value::of_int(sign(cmp(a, b))); }
Value compareVyrVal_int_bint(int32_t a, const mpz_class& b) { return Value::of_int(sign(cmp(widen(a), b))); }
Value compareVyrVal_bint_int(const mpz_class& a, int32_t b) { return Value::of_int(sign(cmp(a, widen(b)))); }
// A bint comes before every float, as an int does: the two integer kinds
// are one line of integers ordered by value, and that line comes before the
// floats.  Ordering a bint by value against floats while ints come before
// them all would close cycles (1.5 < bint 7 < 1000000 < 1.5).
Value compareVyrVal_bint_float(const mpz_class&, double) { return Value::of_int(-1); }
// Must stay the opposite of compareVyrVal_bint_float, or the order would depend on which side each
// value stands.
Value compareVyrVal_float_bint(double, const mpz_class&) { return Value::of_int(1); }

// ---- Mathematical functions ------------------------------------------------------

#define VYR_MATH1(name)                                                                             \
    Value name##_int(int32_t x) { return Value::of_float(std::name(double(x))); }                   \
    Value name##_bint(const mpz_class& x) { return Value::of_float(std::name(bint_to_double(x))); } \
    Value name##_float(double x) { return Value::of_float(std::name(x)); }
#include "core/math_list.def"
// Outside -1 to 1 the result is nan, so among the ints only -1, 0 and 1 give a number.
Value acos_int(int32_t x) { return Value::of_float(std::acos(double(x))); }
Value acos_float(double x) { return Value::of_float(std::acos(x)); }

// The ordinate comes first, as in the C library. The signs of both arguments choose the quadrant:
// y = 1 and x = -1 gives three quarters of pi, which y / x alone could not tell from minus a
// quarter of pi.
Value atan2_float_float(double y, double x) { return Value::of_float(std::atan2(y, x)); }
Value atan2_float_int(double y, int32_t x) { return Value::of_float(std::atan2(y, double(x))); }
Value atan2_int_float(int32_t y, double x) { return Value::of_float(std::atan2(double(y), x)); }
Value atan2_int_int(int32_t y, int32_t x) { return Value::of_float(std::atan2(double(y), double(x))); }
Value atan2_float_bint(double y, const mpz_class& x) { return Value::of_float(std::atan2(y, bint_to_double(x))); }
Value atan2_bint_float(const mpz_class& y, double x) { return Value::of_float(std::atan2(bint_to_double(y), x)); }
Value atan2_bint_bint(const mpz_class& y, const mpz_class& x) {
    return Value::of_float(std::atan2(bint_to_double(y), bint_to_double(x)));
}

// The result is an int, so int_of_double's rules apply after rounding: 1.2 gives 2, while nan and
// values of magnitude 2^31 or more give 0.
Value ceil_float(double x) { return Value::of_int(int_of_double(std::ceil(x))); }
// Rounding down must come before the conversion, which truncates toward zero: -1.5 gives -2, where
// the conversion alone would give -1.
Value floor_float(double x) { return Value::of_int(int_of_double(std::floor(x))); }

// The GSL function is passed as a lambda so that Gsl::call is what runs it. The other gamma
// functions do the same, and their int forms only convert to double first.
Value sfgamma_float(double x) { return Value::of_float(Gsl::call([x] { return gsl_sf_gamma(x); })); }
Value sfgamma_int(int32_t x) { return sfgamma_float(double(x)); }
Value sfgammainv_float(double x) { return Value::of_float(Gsl::call([x] { return gsl_sf_gammainv(x); })); }
Value sfgammainv_int(int32_t x) { return sfgammainv_float(double(x)); }
Value sfgammainc_float_float(double a, double x) {
    // For a < 0 and x <= 0.25 (or not a number) GSL recurs from a up to 0,
    // one step per unit of a: minutes, and no Ctrl-C, for a near min_int.
    // Below -2^20 the steps are not taken: with such an x the value
    // overflows a float, which GSL's recurrence would answer with nan.
    constexpr double kMaxRecurrence = 1048576.0;
    // Written as a negation so that a nan x enters the branch too. With a = -2000000, an x of 0.1
    // is stopped here, while an x of 1 goes to GSL as usual.
    if (a < -kMaxRecurrence && !(x > 0.25)) {
        // A nan is answered before the next test because x > 0.0 is false for it, and it would
        // otherwise fall through to the long recurrence.
        if (std::isnan(x)) return Value::of_float(x);
        if (x > 0.0) Gsl::overflow("overflow");
    }
    return Value::of_float(Gsl::call([a, x] { return gsl_sf_gamma_inc(a, x); }));
}
Value sfgammainc_int_int(int32_t a, int32_t x) { return sfgammainc_float_float(double(a), double(x)); }
Value sfgammainc_float_int(double a, int32_t x) { return sfgammainc_float_float(a, double(x)); }
Value sfgammainc_int_float(int32_t a, double x) { return sfgammainc_float_float(double(a), x); }

namespace {

// Products of more factors than this are refused rather than left to
// exhaust memory.
constexpr unsigned long kMaxFactors = 1ul << 22;

[[noreturn]] void too_large(const char* op) { throw Global::Erreur(std::string(op) + ": arguments too large"); }

}  // namespace

// Both follow n! / ((n - p)! p!) and n! / (n - p)! with k! = 1 for k <= 1 and
// the truncated quotient, which for p < 0 gives 1 when n - p <= 1 and 0
// otherwise.
mpz_class good_cnp_big_int(const mpz_class& n, const mpz_class& p) {
    if (cmp(n, p) <= 0) return 1;
    // Here n - p is at least 1, since n <= p has already returned. For n = 0 and p = -1 the
    // quotient is 0! / 1! = 1; for n = 3 and p = -2 it is 3! / 5!, which truncates to 0.
    if (sgn(p) < 0) return cmp(n - p, 1) <= 0 ? 1 : 0;
    mpz_class q = n - p;  // 0 <= p < n, so C(n, p) = C(n, n - p)
    const mpz_class& k = cmp(q, p) < 0 ? q : p;
    // Only the smaller of p and n - p is limited, not n: 48 out of 50 is computed as 2 out of 50,
    // which is 1225. A huge n is therefore accepted as long as one side is at most 2^22.
    if (!k.fits_ulong_p() || k.get_ui() > kMaxFactors) too_large("nCp");
    mpz_class r;
    mpz_bin_ui(r.get_mpz_t(), n.get_mpz_t(), k.get_ui());
    return r;
}

mpz_class good_anp_big_int(const mpz_class& n, const mpz_class& p) {
    // The comparison is strict, unlike the one in good_cnp_big_int: for n = p the product must
    // still be computed, since it is n! and not 1. For n = p = 3 it is 6.
    if (cmp(n, p) < 0) return 1;
    if (sgn(p) < 0) return cmp(n - p, 1) <= 0 ? 1 : 0;
    // There is no symmetry to use here, so p itself is the number of factors and is what gets
    // limited.
    if (!p.fits_ulong_p() || p.get_ui() > kMaxFactors) too_large("nAp");
    // n (n - 1) ... (n - p + 1), p factors.
    unsigned long k = p.get_ui();
    mpz_class r = 1, f = n;
    // For n = 5 and p = 2 this multiplies 5 by 4 and gives 20. With p = 0 the loop does not run
    // and the result is 1.
    for (unsigned long i = 0; i < k; ++i, f -= 1) r *= f;
    return r;
}

// The counts are bints even for int arguments because they soon outgrow an int: 20 out of 40 is
// already 137846528820.
Value cnp_int_int(int32_t n, int32_t p) { return Value::bint(good_cnp_big_int(widen(n), widen(p))); }
Value cnp_int_bint(int32_t n, const mpz_class& p) { return Value::bint(good_cnp_big_int(widen(n), p)); }
Value cnp_bint_int(const mpz_class& n, int32_t p) { return Value::bint(good_cnp_big_int(n, widen(p))); }
Value cnp_bint_bint(const mpz_class& n, const mpz_class& p) { return Value::bint(good_cnp_big_int(n, p)); }
Value anp_int_int(int32_t n, int32_t p) { return Value::bint(good_anp_big_int(widen(n), widen(p))); }
Value anp_int_bint(int32_t n, const mpz_class& p) { return Value::bint(good_anp_big_int(widen(n), p)); }
Value anp_bint_int(const mpz_class& n, int32_t p) { return Value::bint(good_anp_big_int(n, widen(p))); }
Value anp_bint_bint(const mpz_class& n, const mpz_class& p) { return Value::bint(good_anp_big_int(n, p)); }

// ---- Conversions -------------------------------------------------------------------

Value intof_bint(const mpz_class& z) {
    // The range is tested on the bint itself, before get_si, which would keep only the low bits of
    // a larger value. Out of range gives an undef here, whereas a float out of range is wrapped or
    // turned into 0 by int_of_double.
    if (cmp(z, kMinInt) >= 0 && cmp(z, kMaxInt) <= 0) return Value::of_int(static_cast<int32_t>(z.get_si()));
    return u_intof_bint;
}

Value intof_string(const std::string& s) {
    int32_t v;
    // On failure v has not been set, so it must not be read unless read_int returned true.
    if (!read_int(s, v)) return u_intof_string;
    return Value::of_int(v);
}

Value floatof_bint(const mpz_class& z) { return Value::of_float(bint_to_double(z)); }

Value floatof_string(const std::string& s) {
    double v;
    if (!read_float(s, v)) return u_floatof_string;
    return Value::of_float(v);
}

Value bintof_int(int32_t n) { return Value::bint(widen(n)); }
Value bintof_bint(const mpz_class& z) { return Value::bint(z); }

// Truncation toward zero, exact for every finite double; infinities and nan
// give 0.
Value bintof_float(double x) {
    // mpz_set_d may only be given a finite number: GMP treats an infinity or a nan as an invalid
    // operation.
    if (!std::isfinite(x)) return Value::bint(0);
    mpz_class z;
    mpz_set_d(z.get_mpz_t(), x);
    return Value::bint(std::move(z));
}

Value bintof_string(const std::string& s) {
    mpz_class z;
    // The reason quotes the text, as in "12a failed", so this undef is built for each failure and
    // cannot be one of the shared constants.
    if (!read_bint(s, z)) return Value::undef(s + " failed");
    return Value::bint(std::move(z));
}

Value whatfloat_float(double x) {
    switch (std::fpclassify(x)) {
        case FP_NORMAL: return Value::symbol("ieee_normal");
        case FP_SUBNORMAL: return Value::symbol("ieee_subnormal");
        case FP_ZERO: return Value::symbol("ieee_zero");
        case FP_INFINITE: return Value::symbol("ieee_infinity");
        // The four cases above cover every other standard class, so nan is what arrives here.
        default: return Value::symbol("nan");
    }
}

// ---- Strings and symbols --------------------------------------------------------------

namespace {
// a followed by b in a string of their length: the printer's text may have
// room to spare, which a sum grown in place afterwards would keep.
Value joined(std::string_view a, std::string_view b) {
    std::string r;
    r.reserve(a.size() + b.size());
    r.append(a).append(b);
    return Value::string(std::move(r));
}
}  // namespace

Value add_string_string(const std::string& a, const std::string& b) { return Value::string(a + b); }
Value add_string_any(const std::string& a, const Value& b) { return joined(a, Valeur::forward_prsvalue(b)); }
Value add_any_string(const Value& a, const std::string& b) { return joined(Valeur::forward_prsvalue(a), b); }

// Tells which operands the owned additions may put into an existing string. For the other kinds
// they take the path that builds a new string from the same printed form, so the answer changes
// how the sum is built, not its text.
bool adds_as_text(const Value& y) {
    switch (y.kind()) {
        case Kind::String:
        case Kind::Undef:
        case Kind::Int:
        case Kind::Bint:
        case Kind::Bool:
        case Kind::Float:
        case Kind::Symbol: return true;
        default: return false;
    }
}

// A string contributes its own bytes, without passing through the printer. Any other kind
// contributes its printed form.
void append_text(std::string& s, const Value& y) {
    if (y.is_string()) s += y.as_bytes();
    else s += Valeur::forward_prsvalue(y);
}

void append_text(Bytes& s, const Value& y) {
    if (y.is_string()) s.append(y.as_bytes());
    else s.append(Valeur::forward_prsvalue(y));
}

// The mirror of append_text, for when the string that can be reused is the right-hand operand.
void prepend_text(Bytes& s, const Value& y) {
    if (y.is_string()) s.put_in_front(y.as_bytes());
    else s.put_in_front(Valeur::forward_prsvalue(y));
}
// Two symbols are joined with an underscore, but an int follows directly: a and b give a_b, while
// a and 3 give a3. split_name takes such names apart at the underscores.
Value add_symbol_symbol(const std::string& a, const std::string& b) { return Value::symbol(a + "_" + b); }
Value add_symbol_int(const std::string& a, int32_t n) { return Value::symbol(a + std::to_string(n)); }
Value add_symbol_undef(const Value& sym, const Value&) { return sym; }

// Applies in place the same rules as the three add_symbol functions above, so a change to one side
// has to be made on the other. For any other kind it returns false and leaves the name untouched.
bool append_to_symbol(std::string& name, const Value& y) {
    switch (y.kind()) {
        case Kind::Symbol:
            name += '_';
            name += y.as_bytes();
            return true;
        case Kind::Int: name += std::to_string(y.as_int()); return true;
        case Kind::Undef: return true;
        default: return false;
    }
}

// Grows the std::string inside the Bytes directly, then calls keep_room() on the Bytes whether or
// not anything was added.
bool append_to_symbol(Bytes& name, const Value& y) {
    const bool grown = append_to_symbol(name.s, y);
    name.keep_room();
    return grown;
}

// Expects a string in args[0]. It first tries to grow that string in place. If this fails and the
// other operand is a string too, add_any_string_owned gets a chance to reuse that one; that
// function never calls back here, so the two cannot loop.
Value add_string_any_owned(Value* args) {
    Value& s = args[0];
    // A count of 1 means that this slot is the only holder, so nobody else can see the change. It
    // also rules out both operands being the same object, which would have a count of at least 2,
    // so a string is never appended to itself.
    if (s.bytes_obj()->rc == 1 && adds_as_text(args[1])) {
        append_text(*s.bytes_obj(), args[1]);
        // Moving the value out, not copying it, leaves the count at 1. A chain of additions can
        // then keep growing the same string, and args[0] must not be used again by the caller.
        return std::move(s);
    }
    if (!args[1].is_string()) return add_string_any(s.as_bytes(), args[1]);
    return add_any_string_owned(args);
}

// Expects a string in args[1] and tries to put the text of args[0] in front of it. Otherwise it
// builds a new string, from the bytes of both when both are strings.
Value add_any_string_owned(Value* args) {
    Value& s = args[1];
    if (s.bytes_obj()->rc == 1 && adds_as_text(args[0])) {
        prepend_text(*s.bytes_obj(), args[0]);
        return std::move(s);
    }
    if (args[0].is_string()) return add_string_string(args[0].as_bytes(), s.as_bytes());
    return add_any_string(args[0], s.as_bytes());
}

Value add_symbol_owned(Value* args) {
    Value& sym = args[0];
    // The count has to be tested first, because append_to_symbol changes the name as it goes. The
    // short-circuit keeps it from touching a name that someone else holds.
    if (sym.bytes_obj()->rc == 1 && append_to_symbol(*sym.bytes_obj(), args[1])) return std::move(sym);
    if (args[1].is_int()) return add_symbol_int(sym.as_bytes(), args[1].as_int());
    return add_symbol_symbol(sym.as_bytes(), args[1].as_bytes());
}

// Counts bytes, not characters: a letter that UTF-8 encodes in two bytes counts as 2.
Value stringlength_string(const std::string& s) { return Value::of_int(static_cast<int32_t>(s.size())); }

Value stringget_string_int(const std::string& s, int32_t i) {
    // The sign is tested before the cast, which would turn a negative index into a huge one. The
    // result below is a string of one byte.
    if (i < 0 || static_cast<size_t>(i) >= s.size()) return u_string_get;
    return Value::string(std::string(1, s[static_cast<size_t>(i)]));
}

// Repeats only the first byte of s: 3 and "ab" give "aaa". The empty s is tested first, so its
// undef wins even when n is out of range too.
Value stringmake_int_string(int32_t n, const std::string& s) {
    if (s.empty()) return u_string_make_bounds;
    if (n < 0 || static_cast<size_t>(n) > kMaxStringLength) return u_string_make_create;
    return Value::string(std::string(static_cast<size_t>(n), s[0]));
}

Value stringsub_string_int_int(const std::string& s, int32_t i, int32_t len) {
    // The sum is taken in 64 bits so that a large i and len cannot overflow and slip past the
    // test. An i equal to the length is allowed with len 0 and gives the empty string.
    if (i < 0 || len < 0 || int64_t(i) + len > int64_t(s.size())) return u_string_sub;
    return Value::string(s.substr(static_cast<size_t>(i), static_cast<size_t>(len)));
}

namespace {

// The character of a search: the first byte of c.  An empty c is the error
// the host's character access gives.
char search_char(const std::string& c) {
    if (c.empty()) throw Global::Erreur("index out of bounds");
    return c[0];
}

// The reason names the character searched for, so it is built on each miss.
Value not_found(const char* prefix, char c) {
    return Value::undef(std::string(prefix) + c + " does not occurs in string");
}

// First position >= from holding c, or -1.
long index_from(const std::string& s, size_t from, char c) {
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] == c) return static_cast<long>(i);
    return -1;
}

// Last position <= from holding c, or -1; from may be -1.
long rindex_from(const std::string& s, long from, char c) {
    // The index is signed so that the loop can step below 0 and stop. Starting from -1 it looks at
    // nothing.
    for (long i = from; i >= 0; --i)
        if (s[static_cast<size_t>(i)] == c) return i;
    return -1;
}

}  // namespace

// Only the first byte of c is searched for: "hello" with "lo" finds the first l and gives 2. An
// empty c throws, while a character that does not occur gives an undef.
Value stringindex_string_string(const std::string& s, const std::string& c) {
    char ch = search_char(c);
    long r = index_from(s, 0, ch);
    return r < 0 ? not_found("string_index: char ", ch) : Value::of_int(static_cast<int32_t>(r));
}

Value stringrindex_string_string(const std::string& s, const std::string& c) {
    char ch = search_char(c);
    // For an empty s the search starts at -1 and finds nothing, so the result is the undef and not
    // an error.
    long r = rindex_from(s, static_cast<long>(s.size()) - 1, ch);
    return r < 0 ? not_found("string_rindex: char ", ch) : Value::of_int(static_cast<int32_t>(r));
}

Value stringindexfrom_string_int_string(const std::string& s, int32_t i, const std::string& c) {
    char ch = search_char(c);
    // The start may equal the length: the range is then empty and the search answers not found.
    // Anything beyond throws. An empty c is reported before a bad position, because search_char
    // runs first.
    if (i < 0 || static_cast<size_t>(i) > s.size()) throw Global::Erreur("String.index_from");
    long r = index_from(s, static_cast<size_t>(i), ch);
    return r < 0 ? not_found("string_index_from: char ", ch) : Value::of_int(static_cast<int32_t>(r));
}

Value stringrindexfrom_string_int_string(const std::string& s, int32_t i, const std::string& c) {
    char ch = search_char(c);
    // Searching backwards, the empty range is a start of -1, so that is allowed and the length
    // itself is not.
    if (i < -1 || int64_t(i) >= int64_t(s.size())) throw Global::Erreur("String.rindex_from");
    long r = rindex_from(s, i, ch);
    return r < 0 ? not_found("string_rindex_from: char ", ch) : Value::of_int(static_cast<int32_t>(r));
}

Value stringcontains_string_string(const std::string& s, const std::string& c) {
    char ch = search_char(c);
    return Valeur::of_bool(index_from(s, 0, ch) >= 0);
}

Value stringcontainsfrom_string_int_string(const std::string& s, int32_t i, const std::string& c) {
    char ch = search_char(c);
    // The same bounds as in stringindexfrom: a start at the very end is legal and gives false.
    if (i < 0 || static_cast<size_t>(i) > s.size()) throw Global::Erreur("String.contains_from");
    return Valeur::of_bool(index_from(s, static_cast<size_t>(i), ch) >= 0);
}

Value stringrcontainsfrom_string_int_string(const std::string& s, int32_t i, const std::string& c) {
    char ch = search_char(c);
    // Stricter than stringrindexfrom: a start of -1 throws here.
    if (i < 0 || int64_t(i) >= int64_t(s.size())) throw Global::Erreur("String.rcontains_from");
    return Valeur::of_bool(rindex_from(s, i, ch) >= 0);
}

Value undef2string_undef(const std::string& reason) { return Value::string(reason); }
Value string2undef_string(const std::string& s) { return Value::undef(s); }

// The number keeps rising across prefixes, so after init() the prefix x followed by y gives x1 and
// y2. Symbol prefixes come through here as well and use the same numbers.
Value gensym_string(const std::string& s) { return Value::symbol(s + std::to_string(++gensym_counter)); }
Value gensym_symbol(const std::string& s) { return gensym_string(s); }

// Splits a name at its underscores, scanning from the right with k as the length of the part being
// read. For "a_b", the b makes k 1, the underscore stores "b" and resets k, and the a is stored
// after the loop; reversed, the parts are "a" and "b". One trailing underscore is ignored, so
// "a_b_" gives the same parts, and "_" gives none.
std::vector<std::string> split_name(const std::string& name) {
    std::vector<std::string> parts;  // collected from the right, reversed at the end
    if (name.empty()) return parts;
    long start = static_cast<long>(name.size()) - 1;
    if (name.back() == '_') --start;
    size_t k = 0;
    for (long i = start; i >= 0; --i) {
        // An underscore separates only when a part has been started to its right. Otherwise it
        // counts as a letter of the part to its left: "a__b" gives "a_" and "b".
        if (name[static_cast<size_t>(i)] == '_' && k > 0) {
            parts.push_back(name.substr(static_cast<size_t>(i) + 1, k));
            k = 0;
        } else {
            ++k;
        }
    }
    // The leftmost part has no underscore before it to trigger its storing. With a leading
    // underscore k is 0 here, so no empty part is added: "_a" gives just "a".
    if (k > 0) parts.push_back(name.substr(0, k));
    return std::vector<std::string>(parts.rbegin(), parts.rend());
}

namespace {
Type::TypeDescriptor* seq_type() { return Valeur::required_type("'seq", "Scalar"); }
}  // namespace

// Gives the parts as a seq of symbols, in the order they have in the name. An empty name gives an
// empty seq.
Value split_symbol(const std::string& name) {
    std::vector<Value> elems;
    for (auto& p : split_name(name)) elems.push_back(Value::symbol(std::move(p)));
    return Valeur::make_seqarr(Kind::Seq, std::move(elems), seq_type());
}

// ---- Random numbers ---------------------------------------------------------------------

Value random_int(int32_t n) { return Value::of_int(Random::int_(n)); }
Value random_float(double x) { return Value::of_float(Random::float_(x)); }
// The argument's value plays no part; it only selects the bool form.
Value random_bool(bool) { return Valeur::of_bool(Random::int_(2) == 1); }

Value random_string(const std::string& s) {
    // The bound given to Random::int_ is exclusive, so adding 1 makes the full
    // random_string_length a possible length, and 0 is possible too. The bytes are then drawn from
    // s independently, so one may occur several times.
    int32_t m = Random::int_(Global::random_string_length + 1);
    std::string r(static_cast<size_t>(m), '\0');
    for (int32_t i = 0; i < m; ++i)
        r[static_cast<size_t>(i)] = s[static_cast<size_t>(Random::int_(static_cast<int32_t>(s.size())))];
    return Value::string(std::move(r));
}

// Bounds and seeds beyond the int range are narrowed to 31 bits, like every
// other int result (the default maximum 2^32 - 1 reads as -1).
Value rngname_any(const Value&) { return Value::string(Gsl_random::rng_name()); }
Value rngdefaultseed_any(const Value&) { return int_value(static_cast<int64_t>(Gsl_random::rng_default_seed())); }
Value rngsetseed_int(int32_t n) {
    // Going through long extends the sign, so a negative seed becomes a very large unsigned one.
    // The seed is then read back as the answer, narrowed to an int.
    Gsl_random::rng_set_default_seed(static_cast<unsigned long>(static_cast<long>(n)));
    return rngdefaultseed_any(Value());
}
Value rngmin_any(const Value&) { return int_value(static_cast<int64_t>(Gsl_random::rng_min())); }
Value rngmax_any(const Value&) { return int_value(static_cast<int64_t>(Gsl_random::rng_max())); }
// Prints the raw draw as well as returning it, and flushes so that the line appears at once. The
// result is a float because a draw can be larger than an int holds.
Value rngget_any(const Value&) {
    unsigned long r = Gsl_random::rng_get();
    std::printf("%lu\n", r);
    std::fflush(stdout);
    return Value::of_float(static_cast<double>(r));
}
Value rnguniform_any(const Value&) { return Value::of_float(Gsl_random::rng_uniform()); }
Value rnguniformpos_any(const Value&) { return Value::of_float(Gsl_random::rng_uniformpos()); }
Value rnguniformint_int(int32_t n) {
    // A negative bound reaches GSL as a huge unsigned one, which it refuses.
    return int_value(static_cast<int64_t>(Gsl_random::rng_uniformint(static_cast<unsigned long>(static_cast<long>(n)))));
}
Value rnggaussian_float(double sigma) { return Value::of_float(Gsl_random::rng_gaussian(sigma)); }
namespace {
// A count beyond max_int is an error, never a wrapped (negative) int.
Value count_value(unsigned int k, const char* what) {
    if (k > static_cast<unsigned int>(kMaxInt))
        Gsl::out_of_range(std::string("the ") + what + " variate is larger than max_int");
    return Value::of_int(static_cast<int32_t>(k));
}
}  // namespace

Value rngpoisson_float(double mu) { return count_value(Gsl_random::rng_poisson(mu), "Poisson"); }
Value rngbinomial_float_int(double p, int32_t n) { return count_value(Gsl_random::rng_binomial(p, n), "binomial"); }
Value rngexponential_float(double mu) { return Value::of_float(Gsl_random::rng_exponential(mu)); }

namespace {
Value floats_seq(const std::vector<double>& p) {
    std::vector<Value> elems;
    elems.reserve(p.size());
    for (double x : p) elems.push_back(Value::of_float(x));
    return Valeur::make_seqarr(Kind::Seq, std::move(elems), seq_type());
}
}  // namespace

// The int answered is the index that the other qrng functions take. A NotFound from Gsl_random is
// turned into an error of the language, here and in the functions below.
Value qrngmake_string_int(const std::string& name, int32_t d) {
    try {
        return Value::of_int(Gsl_random::make(name, d));
    } catch (const Global::NotFound&) {
        return Valeur::raise_error("illegal dimension in qrngmake");
    }
}

Value qrnginit_int(int32_t h) {
    try {
        Gsl_random::init(h);
    } catch (const Global::NotFound&) {
        return Valeur::raise_error("wrong qrng index");
    }
    return u_qrng_init;
}

Value qrngget_int(int32_t h) {
    std::vector<double> p;
    try {
        // Only the lookup stands inside the try. The seq is built after it, so a NotFound raised
        // while building would not be reported as a wrong index.
        p = Gsl_random::get(h);
    } catch (const Global::NotFound&) {
        return Valeur::raise_error("wrong qrng index");
    }
    return floats_seq(p);
}

Value qrngsample_int(int32_t h) {
    std::vector<double> p;
    try {
        p = Gsl_random::sample(h);
    } catch (const Global::NotFound&) {
        return Valeur::raise_error("wrong qrng index");
    }
    return floats_seq(p);
}

Value qrngname_int(int32_t h) {
    try {
        return Value::string(Gsl_random::name(h));
    } catch (const Global::NotFound&) {
        return Valeur::raise_error("wrong qrng index");
    }
}

Value qrngdimension_int(int32_t h) {
    try {
        return Value::of_int(Gsl_random::dimension(h));
    } catch (const Global::NotFound&) {
        return Valeur::raise_error("wrong qrng index");
    }
}

// ---- Kind operations ----------------------------------------------------------------------

Value val2bool_undef(const std::string&) { return Valeur::vfalse; }
Value val2bool_int(int32_t n) { return Valeur::of_bool(n != 0); }
Value val2bool_bint(const mpz_class& z) { return Valeur::of_bool(sgn(z) != 0); }
Value val2bool_bool(bool b) { return Valeur::of_bool(b); }
// A nan differs from 0.0 and so counts as true, while -0.0 equals it and counts as false.
Value val2bool_float(double x) { return Valeur::of_bool(x != 0.0); }
Value val2bool_string(const std::string& s) { return Valeur::of_bool(!s.empty()); }
// A symbol is true whatever its name, unlike a string, which is false when empty. A function is
// false.
Value val2bool_symbol(const std::string&) { return Valeur::vtrue; }
Value val2bool_funct(Funct*) { return Valeur::vfalse; }

// Scalars have no element count, so each kind answers a fixed negative number. Bint and symbol
// share -11, so that number does not tell the two apart.
Value size_undef(const std::string&) { return Value::of_int(-1); }
Value size_int(int32_t) { return Value::of_int(-2); }
Value size_bool(bool) { return Value::of_int(-3); }
Value size_float(double) { return Value::of_int(-4); }
Value size_string(const std::string&) { return Value::of_int(-5); }
Value size_funct(Funct*) { return Value::of_int(-6); }
Value size_bint(const mpz_class&) { return Value::of_int(-11); }
Value size_symbol(const std::string&) { return Value::of_int(-11); }

Value empty_any(const Value&) { return u_empty; }

// Applies f to the counter and the accumulator for 1 up to n: with n = 3 the result is f(3, f(2,
// f(1, acc))). An n of 0 or less gives acc back unchanged.
Value fold_funct_any_int(Funct* f, const Value& acc, int32_t n) {
    Value a = acc;
    for (int32_t i = 1; i <= n; ++i) {
        // A builtin as f never reaches the evaluator's own polls.
        Global::poll_interrupt();
        // Moving the accumulator gives up this loop's own reference to it. If that was the only
        // one, the callee holds a count of 1, which is what the owned additions need to work in
        // place.
        a = Valeur::app_2_owned(f, Value::of_int(i), std::move(a));
    }
    return a;
}

// The count is truncated, so 3.7 runs three steps. A nan or a value outside the 32-bit range
// becomes 0 and gives acc back.
Value fold_funct_any_float(Funct* f, const Value& acc, double x) {
    return fold_funct_any_int(f, acc, int_of_double(x));
}

// Calls f on 0 up to n - 1, whereas the fold counts from 1 to n. The results are dropped, and the
// answer is the shared iter undef even when n is 0 or less.
Value iter_funct_int(Funct* f, int32_t n) {
    // Keeps the function alive for the whole loop, in case a call drops the last other reference
    // to it.
    Rc<Funct> hold(f);
    for (int32_t i = 0; i < n; ++i) {
        // As in the fold, a builtin called in a loop would otherwise leave no point at which an
        // interrupt is noticed.
        Global::poll_interrupt();
        f->call(Value::of_int(i));
    }
    return u_iter;
}

// Gives a reference to the shared constant itself, so it has its reason only once init() has run.
const Value& undef_iter() { return u_iter; }

// May be called again: the gensym counter restarts each time, so generated names can then repeat,
// while the constants are built only on the first call.
void init() {
    gensym_counter = 0;
    if (u_mod_zero.object()) return;  // the shared constants exist already
    // This constant is the mark tested above for the whole group. Building the group twice would
    // leave the first set of immortal texts allocated for good.
    u_mod_zero = shared_undef("mod: div by zero");
    u_intof_bint = shared_undef("Scalar: _intof_bint: too big to be cast as an int");
    u_intof_string = shared_undef("int_of_string failed");
    u_floatof_string = shared_undef("float_of_string failed");
    u_empty = shared_undef("empty is undefined on a scalar");
    u_iter = shared_undef("iter");
    u_qrng_init = shared_undef("qrng_init");
    u_string_get = shared_undef("string_get: index out of bounds");
    u_string_make_bounds = shared_undef("string_make: index out of bounds");
    u_string_make_create = shared_undef("string_make: String.create");
    u_string_sub = shared_undef("string_sub: String.sub");
}

}  // namespace Scalar
