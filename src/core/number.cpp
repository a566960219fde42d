/*
 * Exact arithmetic on GMP rationals, with companion operations on big integers and 64-bit machine
 * integers: conversions, rounding, quotients, remainders, gcd and lcm. Rationals are kept
 * canonical (lowest terms, positive denominator), and the integer tests rely on it, since they
 * only ask whether the denominator is 1. Rational division tries machine words first, then big
 * integers, then a floor for fractions. Bezout's loop is built on that quotient, and the gcd and
 * lcm functions, including those for machine integers and arrays, are layered on the loop. A zero
 * divisor throws Global::DivisionByZero, while other rejected input throws Global::Failure.
 */
#include "core/number.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/failure.h"

namespace Number {

namespace {

[[noreturn]] void fail(const char* what) { throw Global::Failure(std::string("Number: ") + what); }

// Runs before GMP sees the divisor, because GMP answers a division by zero with a fatal signal
// instead of an exception.
void check_divisor(const num& b) {
    if (sgn(b) == 0) throw Global::DivisionByZero();
}

bool is_int(const num& a) { return mpz_cmp_ui(a.get_den_mpz_t(), 1) == 0; }

// The absolute value is formed in unsigned arithmetic, so INT64_MIN gives 2^63, where a signed
// negation would overflow.
uint64_t magnitude(int64_t b) { return b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b); }

}  // namespace

// Built on the first call, so it is ready even for callers that run during static initialisation.
// The reference stays valid until the program's statics are destroyed.
const num& zero() {
    static const num z(0);
    return z;
}

const num& one() {
    static const num o(1);
    return o;
}

// ---- The rational library ------------------------------------------------

static_assert(sizeof(long) == sizeof(int64_t), "GMP's signed long must hold 64 bits");

num num_of_int(int64_t n) { return num(mpz_class(static_cast<long>(n))); }

num num_of_big_int(const big_int& n) { return num(n); }

// A leading plus, a sign after the slash and the empty string are all rejected with
// Global::Failure. The text need not be in lowest terms: "6/4" is read as 3/2.
num num_of_string(const std::string& s) {
    // GMP's own reader skips blanks anywhere in the text; accept only the
    // plain forms "[-]digits" and "[-]digits/digits".
    std::size_t i = 0, n = s.size();
    if (i < n && s[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (digits == 0) fail("num_of_string: not a rational");
    if (i < n && s[i] == '/') {
        ++i;
        digits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
        if (digits == 0) fail("num_of_string: not a rational");
    }
    if (i != n) fail("num_of_string: not a rational");
    num q;
    if (q.set_str(s, 10) != 0) fail("num_of_string: not a rational");
    // set_str accepts a zero denominator and does not reduce the fraction. The zero must be caught
    // here because canonicalize would divide by it.
    if (sgn(q.get_den()) == 0) throw Global::DivisionByZero();
    q.canonicalize();
    return q;
}

bool is_integer_num(const num& a) { return is_int(a); }

// Fails both on a fraction and on an integer outside 64 bits; the value is never truncated.
int64_t int_of_num(const num& a) {
    if (!is_int(a)) fail("int_of_num: not an integer");
    const mpz_class& z = a.get_num();
    if (!z.fits_slong_p()) fail("int_of_num: does not fit a machine integer");
    return static_cast<int64_t>(z.get_si());
}

big_int big_int_of_num(const num& a) {
    if (!is_int(a)) fail("big_int_of_num: not an integer");
    return a.get_num();
}

double float_of_num(const num& a) {
    int s = sgn(a);
    if (s == 0) return 0.0;
    mpz_class n = abs(a.get_num());
    const mpz_class& d = a.get_den();
    // A quotient of at least 66 significant bits plus a sticky bit for the
    // discarded rest, so that the one rounding strtod performs on the
    // hexadecimal text is the correct one, subnormals included.
    long e = static_cast<long>(mpz_sizeinbase(n.get_mpz_t(), 2)) - static_cast<long>(mpz_sizeinbase(d.get_mpz_t(), 2));
    // Scaling by 2^k makes the dividend 66 bits longer than the divisor, so the quotient has 66 or
    // 67 bits. For 1/3 the bit lengths are 1 and 2, hence e = -1, k = 67, and 2^67 / 3 has 66
    // bits.
    long k = 66 - e;
    mpz_class q, r;
    if (k >= 0) {
        mpz_class t = n << static_cast<mp_bitcnt_t>(k);
        mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), t.get_mpz_t(), d.get_mpz_t());
    } else {
        // A negative k scales the denominator up instead of shifting the numerator down, so no bit
        // of the numerator is lost before the remainder is taken.
        mpz_class t = d << static_cast<mp_bitcnt_t>(-k);
        mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), t.get_mpz_t());
    }
    q <<= 1;
    if (sgn(r) != 0) q += 1;
    // The exponent undoes the scaling by 2^k and the extra doubling that made room for the sticky
    // bit: with k = 67 the text ends in p-68.
    std::string text = std::string(s < 0 ? "-0x" : "0x") + q.get_str(16) + "p" + std::to_string(-(k + 1));
    return std::strtod(text.c_str(), nullptr);
}

std::string string_of_num(const num& a) { return a.get_str(10); }

num div_num(const num& a, const num& b) {
    check_divisor(b);
    return a / b;
}

// Raises numerator and denominator separately to the power |n| and swaps them when n is negative.
// Anything to the power 0 is 1, including 0 itself, while 0 to a negative power throws
// DivisionByZero.
num power_num(const num& a, int64_t n) {
    uint64_t e = magnitude(n);
    mpz_class p, q;
    mpz_pow_ui(p.get_mpz_t(), a.get_num_mpz_t(), static_cast<unsigned long>(e));
    mpz_pow_ui(q.get_mpz_t(), a.get_den_mpz_t(), static_cast<unsigned long>(e));
    if (n < 0) {
        if (sgn(p) == 0) throw Global::DivisionByZero();
        std::swap(p, q);
    }
    num r(p, q);
    // The swap can leave the sign below: (-2)^-3 gives 1/-8 here, which becomes -1/8.
    r.canonicalize();
    return r;
}

// The three roundings differ in direction: for -7/2 this one gives -4, while ceiling_num and
// integer_num give -3. For 7/2, ceiling_num gives 4 and the other two give 3.
num floor_num(const num& a) {
    mpz_class z;
    mpz_fdiv_q(z.get_mpz_t(), a.get_num_mpz_t(), a.get_den_mpz_t());
    return num(z);
}

num ceiling_num(const num& a) {
    mpz_class z;
    mpz_cdiv_q(z.get_mpz_t(), a.get_num_mpz_t(), a.get_den_mpz_t());
    return num(z);
}

num integer_num(const num& a) {
    mpz_class z;
    mpz_tdiv_q(z.get_mpz_t(), a.get_num_mpz_t(), a.get_den_mpz_t());
    return num(z);
}

big_int numerator_num(const num& a) { return a.get_num(); }
big_int denominator_num(const num& a) { return a.get_den(); }

// ---- Big integers ----------------------------------------------------------

namespace {

// Leaves a = b q + r with 0 <= r < |b|. GMP's truncating division gives a remainder with the sign
// of a, so a negative one is moved up by |b| and the quotient adjusted to match. For -7 by 2, (-3,
// -1) becomes (-4, 1); for -7 by -2, (3, -1) becomes (4, 1). q and r must be distinct objects.
void euclid(const big_int& a, const big_int& b, big_int& q, big_int& r) {
    if (sgn(b) == 0) throw Global::DivisionByZero();
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    if (sgn(r) < 0) {
        if (sgn(b) > 0) {
            q -= 1;
            r += b;
        } else {
            q += 1;
            r -= b;
        }
    }
}

}  // namespace

big_int quo_big_int(const big_int& a, const big_int& b) {
    big_int q, r;
    euclid(a, b, q, r);
    return q;
}

big_int mod_big_int(const big_int& a, const big_int& b) {
    big_int q, r;
    euclid(a, b, q, r);
    return r;
}

// ---- Quotients, remainders, gcd and lcm ------------------------------------

int64_t quo_int(int64_t a, int64_t b) {
    if (b == 0) throw Global::DivisionByZero();
    // The one quotient that leaves 64 bits wraps, as the machine does.
    if (b == -1) return static_cast<int64_t>(0 - static_cast<uint64_t>(a));
    return a / b;
}

int64_t mod_int(int64_t a, int64_t b) {
    if (b == 0) throw Global::DivisionByZero();
    // Besides being a shortcut, this keeps INT64_MIN % -1 from being evaluated, which overflows in
    // C++ and traps on common processors.
    if (b == 1 || b == -1) return 0;
    int64_t r = a % b;
    // Adding |b| brings the remainder into [0, |b|): -7 by -3 goes from -1 to 2. The unsigned sum
    // also covers b = INT64_MIN, whose absolute value has no signed form.
    if (r < 0) r = static_cast<int64_t>(static_cast<uint64_t>(r) + magnitude(b));
    return r;
}

namespace {

// A canonical rational that is an integer of a machine word: its
// denominator is 1 and its numerator has at most one limb, below 2^63
// (or -2^63 itself).
bool word_of(const num& a, int64_t& x) {
    // Reads GMP's own representation: the sign of _mp_size is the sign of the number, its absolute
    // value counts the limbs, and zero has no limbs, so _mp_d may be read only after the size has
    // been checked.
    const __mpz_struct* d = mpq_denref(a.get_mpq_t());
    if (d->_mp_size != 1 || d->_mp_d[0] != 1) return false;
    const __mpz_struct* n = mpq_numref(a.get_mpq_t());
    if (n->_mp_size == 0) {
        x = 0;
        return true;
    }
    if (n->_mp_size != 1 && n->_mp_size != -1) return false;
    const mp_limb_t m = n->_mp_d[0];
    if (n->_mp_size > 0) {
        if (m > static_cast<mp_limb_t>(INT64_MAX)) return false;
        x = static_cast<int64_t>(m);
    } else {
        // Negative numbers reach one further than positive ones, to 2^63, and the unsigned
        // negation below yields -2^63 without signed overflow.
        if (m > static_cast<mp_limb_t>(INT64_MAX) + 1) return false;
        x = static_cast<int64_t>(0 - static_cast<uint64_t>(m));
    }
    return true;
}

// Both integers of a machine word: their division needs no big integer.
bool machine_pair(const num& a, const num& b, int64_t& x, int64_t& y) { return word_of(a, x) && word_of(b, y); }

// The quotient and the remainder written into r, whose limbs are reused.
void quo_num_to(num& r, const num& a, const num& b) {
    check_divisor(b);
    if (int64_t x, y; machine_pair(a, b, x, y)) {
        // The remainder is Euclidean, so the quotient is exact; only
        // -2^63 / -1 leaves the word.
        int64_t d;
        // Subtracting the remainder first makes the division exact: for -7 by 2 the remainder is
        // 1, d = -8 and the quotient -4. The subtraction overflows only close to INT64_MIN, as for
        // INT64_MIN by 3, where the remainder is 1; the 128-bit step below then finds the
        // quotient, which does fit.
        if (!__builtin_sub_overflow(x, mod_int(x, y), &d) && !(d == INT64_MIN && y == -1)) {
            mpq_set_si(r.get_mpq_t(), static_cast<long>(d / y), 1);
            return;
        }
        __int128 q = (static_cast<__int128>(x) - mod_int(x, y)) / y;
        if (q >= INT64_MIN && q <= INT64_MAX) {
            mpq_set_si(r.get_mpq_t(), static_cast<long>(q), 1);
            return;
        }
    }
    // Reached by integers too large for a word, by -2^63 / -1, whose quotient 2^63 does not fit,
    // and by fractions, which take the floor of the exact quotient.
    if (is_int(a) && is_int(b)) r = num(quo_big_int(a.get_num(), b.get_num()));
    else r = floor_num(a / b);
}

// Chooses its route as quo_num_to does, so that the two results belong together. For the fractions
// 7/2 and 3/2, the floor of 7/3 is 2 and the remainder 1/2.
void mod_num_to(num& r, const num& a, const num& b) {
    check_divisor(b);
    if (int64_t x, y; machine_pair(a, b, x, y)) mpq_set_si(r.get_mpq_t(), static_cast<long>(mod_int(x, y)), 1);
    else if (is_int(a) && is_int(b)) r = num(mod_big_int(a.get_num(), b.get_num()));
    else r = a - floor_num(a / b) * b;
}

}  // namespace

num quo_num(const num& a, const num& b) {
    num r;
    quo_num_to(r, a, b);
    return r;
}

num mod_num(const num& a, const num& b) {
    num r;
    mod_num_to(r, a, b);
    return r;
}

// Extended Euclid: each row keeps r = s a + t b, so the last nonzero remainder comes with its
// coefficients. For 12 and 18 the remainders run 12, 6, 0 and the result is (6, -1, 1), as -12 +
// 18 = 6. When b is 0 the result is (a, 1, 0). The sign of g is not normalised: 6 and -3 give g =
// -3.
Bezout bezout_num(const num& a, const num& b) {
    num r0 = a, s0 = 1, t0 = 0;
    num r1 = b, s1 = 0, t1 = 1;
    while (sgn(r1) != 0) {
        num q = quo_num(r0, r1);
        // All three new values must be computed before the moves below, which leave the moved-from
        // numbers unspecified until they are assigned again.
        num r2 = r0 + (-(q * r1));
        num s2 = s0 + (-(q * s1));
        num t2 = t0 + (-(q * t1));
        r0 = std::move(r1);
        s0 = std::move(s1);
        t0 = std::move(t1);
        r1 = std::move(r2);
        s1 = std::move(s2);
        t1 = std::move(t2);
    }
    return {r0, s0, t0};
}

num gcd_num(const num& a, const num& b) { return bezout_num(a, b).g; }

num lcm_num(const num& a, const num& b) {
    // The gcd is zero only when both arguments are, so this test also keeps the division below
    // from meeting a zero divisor. With only a zero, the gcd is b and the result 0.
    if (sgn(b) == 0) return zero();
    return quo_num(a * b, gcd_num(a, b));
}

namespace {

// Folds from the left, starting with the first element, so a one-element array returns that
// element unchanged. There is no value to return for an empty array, which is reported under the
// caller's name.
template <class F>
num fold_array(const std::vector<num>& a, const char* name, F&& f) {
    if (a.empty()) throw Global::Failure(Global::internal_error(std::string("Number.") + name, "empty array"));
    num acc = a[0];
    for (std::size_t i = 1; i < a.size(); ++i) acc = f(acc, a[i]);
    return acc;
}

std::vector<num> nums_of_ints(const std::vector<int64_t>& a) {
    std::vector<num> r;
    r.reserve(a.size());
    for (int64_t x : a) r.push_back(num_of_int(x));
    return r;
}

}  // namespace

num gcd_num_array(const std::vector<num>& a) { return fold_array(a, "gcd_num_array", gcd_num); }
num lcm_num_array(const std::vector<num>& a) { return fold_array(a, "lcm_num_array", lcm_num); }

int64_t gcd_int(int64_t a, int64_t b) { return int_of_num(gcd_num(num_of_int(a), num_of_int(b))); }
// The product a b is formed exactly, so only the final lcm has to fit in 64 bits; if it does not,
// int_of_num throws.
int64_t lcm_int(int64_t a, int64_t b) { return int_of_num(lcm_num(num_of_int(a), num_of_int(b))); }

int64_t gcd_int_array(const std::vector<int64_t>& a) {
    // Checked here as well as in the fold, so that the failure names this function and not the
    // rational one it calls.
    if (a.empty()) throw Global::Failure(Global::internal_error("Number.gcd_int_array", "empty array"));
    return int_of_num(gcd_num_array(nums_of_ints(a)));
}

int64_t lcm_int_array(const std::vector<int64_t>& a) {
    if (a.empty()) throw Global::Failure(Global::internal_error("Number.lcm_int_array", "empty array"));
    return int_of_num(lcm_num_array(nums_of_ints(a)));
}

// ---- Start-up ----------------------------------------------------------------

namespace {

// Whether a equals the integer x (a is canonical: an integer has 1 below).
bool is_word(const num& a, long x) {
    return mpz_cmp_ui(mpq_denref(a.get_mpq_t()), 1) == 0 && mpz_cmp_si(mpq_numref(a.get_mpq_t()), x) == 0;
}

}  // namespace

// Checks mod_num_to and quo_num_to on the 1640 pairs from -20 to 20 with a nonzero divisor.
// Operands this small all take the machine-word route. A mismatch is only printed; nothing is
// thrown and start-up goes on.
void init() {
    // The reference is the non-negative remainder in machine arithmetic,
    // and the quotient is recovered from it exactly: a route that shares
    // nothing with the division's own.  The operands and the results live
    // across the loop so that their limbs are allocated once.
    num qa, qb, r, q;
    for (long a = -20; a <= 20; ++a) {
        mpq_set_si(qa.get_mpq_t(), a, 1);
        for (long b = -20; b <= 20; ++b) {
            if (b == 0) continue;
            long zr = a % b;
            // C++'s % takes the sign of a, so -7 by 2 starts at -1 and becomes 1; the quotient is
            // then (-7 - 1) / 2 = -4, with nothing left to round.
            if (zr < 0) zr += b < 0 ? -b : b;
            long zq = (a - zr) / b;
            mpq_set_si(qb.get_mpq_t(), b, 1);
            mod_num_to(r, qa, qb);
            if (!is_word(r, zr)) {
                num d = r - num(zr);
                std::printf("Number: self-test: mod_num %ld %ld = %s, Euclidean remainder %ld, difference %s\n", a, b,
                            r.get_str().c_str(), zr, d.get_str().c_str());
            }
            quo_num_to(q, qa, qb);
            if (!is_word(q, zq)) {
                num d = q - num(zq);
                std::printf("Number: self-test: quo_num %ld %ld = %s, Euclidean quotient %ld, difference %s\n", a, b,
                            q.get_str().c_str(), zq, d.get_str().c_str());
            }
        }
    }
}

}  // namespace Number
