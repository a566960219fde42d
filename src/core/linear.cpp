/*
 * Runs the Smith reduction of a rational matrix in 64-bit words when its entries allow it, and
 * with rationals otherwise. Every word operation whose result might not fit throws, and the throw
 * abandons the whole attempt, so a wrapped value never reaches a result. The remaining functions
 * convert matrices entry by entry between rationals, machine integers and big integers, throwing
 * where an entry has no counterpart.
 */
#include "core/linear.h"

#include <cstdint>

namespace Linear {

namespace {

// A coefficient left the words: the reduction starts again with rationals.
struct WordOverflow {};

// Integers in 64-bit words, with the rationals' Euclidean quotient and
// remainder (the remainder never negative), failing with WordOverflow
// wherever a result would not fit.
struct WordCoef {
    using t = int64_t;
    // Negating after the cast to unsigned keeps INT64_MIN defined: its magnitude, 2^63, fits only
    // in the unsigned type.
    static uint64_t magnitude(t a) { return a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a); }

    static std::string to_string(t a) { return std::to_string(a); }
    static int compare(t a, t b) { return (a > b) - (a < b); }
    static t zero() { return 0; }
    static t one() { return 1; }
    static t neg(t a) {
        if (a == INT64_MIN) throw WordOverflow{};
        return -a;
    }
    static t add(t a, t b) {
        t x = 0;
        if (__builtin_add_overflow(a, b, &x)) throw WordOverflow{};
        return x;
    }
    static t sub(t a, t b) {
        t x = 0;
        if (__builtin_sub_overflow(a, b, &x)) throw WordOverflow{};
        return x;
    }
    static t mul(t a, t b) {
        t x = 0;
        if (__builtin_mul_overflow(a, b, &x)) throw WordOverflow{};
        return x;
    }
    static t rem(t a, t b) {
        if (b == 0) throw Global::DivisionByZero();
        // Besides being a shortcut, this keeps INT64_MIN % -1, which is undefined, from being
        // evaluated.
        if (b == 1 || b == -1) return 0;
        t r = a % b;
        // C++ gives the remainder the sign of a, so a negative one is raised by |b|: -7 by 3 gives
        // -1, then 2.
        return r < 0 ? static_cast<t>(static_cast<uint64_t>(r) + magnitude(b)) : r;
    }
    static t quo(t a, t b) {
        // Taking the remainder off first makes the division exact: -7 by 3 becomes -9 / 3 = -3.
        // Near INT64_MIN the subtraction can overflow although the quotient would fit; that only
        // costs a restart with rationals.
        t exact = sub(a, rem(a, b));
        if (b == -1 && exact == INT64_MIN) throw WordOverflow{};
        return exact / b;
    }
    static t abs(t a) { return a < 0 ? neg(a) : a; }
    static int compare_abs(t a, t b) {
        // Unsigned magnitudes let INT64_MIN be compared, where abs would throw.
        uint64_t x = magnitude(a), y = magnitude(b);
        return (x > y) - (x < y);
    }
};

using Word = Make<WordCoef>;

Rational::matrix of_words(const Word::matrix& m) {
    return Array2D::map([](int64_t x) { return mpq_class(static_cast<long>(x)); }, m);
}

}  // namespace

// Must stay ahead of the explicit instantiation of Make<RationalCoef> below, since a member has to
// be specialized before it is instantiated. Only WordOverflow leads to the fallback; other
// exceptions reach the caller.
template <>
Rational::Smith Rational::smith(const Rational::matrix& m) {
    // One fraction or oversized numerator sends the whole matrix to the rational reduction.
    for (const mpq_class& x : *m.data)
        if (!Number::is_integer_num(x) || !x.get_num().fits_slong_p()) return reduce(m);
    Word::matrix w = Array2D::map([](const mpq_class& x) { return static_cast<int64_t>(x.get_num().get_si()); }, m);
    Word::Smith s;
    try {
        s = Word::smith(w);
    } catch (const WordOverflow&) {
        return reduce(m);
    }
    return {of_words(s.linv), of_words(s.l), of_words(s.d), of_words(s.r), of_words(s.rinv)};
}

template struct Make<RationalCoef>;
template struct Make<IntCoef>;
template struct Make<FloatCoef>;

Int::matrix to_int_matrix(const Rational::matrix& m) {
    return Array2D::map(
        [](const mpq_class& x) {
            if (!Number::is_integer_num(x)) throw Global::Failure("Linear: to_int_matrix: not an integer");
            const mpz_class& z = x.get_num();
            // The fit test comes first because get_si would truncate a larger value.
            if (!z.fits_slong_p() || z.get_si() < IntCoef::kMin || z.get_si() > IntCoef::kMax)
                throw Global::Failure("Linear: to_int_matrix: " + z.get_str() + " does not fit a machine integer");
            return static_cast<IntCoef::t>(z.get_si());
        },
        m);
}

Array2D::Array<mpz_class> to_big_int_matrix(const Rational::matrix& m) {
    return Array2D::map(
        [](const mpq_class& x) {
            // Only fractions fail here, as mpz_class has no range limit.
            if (!Number::is_integer_num(x)) throw Global::Failure("Linear: to_big_int_matrix: not an integer");
            return mpz_class(x.get_num());
        },
        m);
}

Rational::matrix of_int_matrix(const Int::matrix& m) {
    return Array2D::map([](IntCoef::t x) { return Number::num_of_int(x); }, m);
}

Rational::matrix of_big_int_matrix(const Array2D::Array<mpz_class>& m) {
    return Array2D::map([](const mpz_class& x) { return mpq_class(x); }, m);
}

}  // namespace Linear
