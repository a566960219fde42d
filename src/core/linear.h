// Dense matrices over a Euclidean ring and the Smith normal form.
//
// Linear::Make<Coef> builds the matrix operations over one coefficient ring.
// Coef supplies the type t and, as static members: to_string, compare
// (negative, zero or positive), zero, one, neg, add, sub, mul, quo, rem and
// abs.  A ring whose arithmetic can leave its range may add add_exact,
// sub_exact, mul_exact, neg_exact and quo_exact, which the Smith computation
// then uses so that a reduction never goes on with a wrapped coefficient,
// and compare_abs, which orders absolute values that the ring itself cannot
// hold.
//
// Three rings are ready: Linear::Rational (GMP rationals; this is the one the
// group-based fields reduce with), Linear::Int (31-bit integers that wrap
// like the language's int, except inside smith, which fails with
// Global::Failure on overflow) and Linear::Float (doubles; exact division and
// a remainder that is always 0).
//
// Matrices are Array2D arrays.  Every operation returns fresh matrices; smith
// works on copies and never changes its argument.  The dimension conditions
// of add, sub, mul, mul_matvec and mul_vecmat are preconditions: a violation
// is an internal failure (Global::Failure), not a user error.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/array2d.h"
#include "core/failure.h"
#include "core/number.h"

namespace Linear {

namespace detail {

[[noreturn]] inline void assertion(const char* what) {
    throw Global::Failure(Global::internal_error("Linear", std::string("assertion failed in ") + what));
}

template <class C>
concept ExactRing = requires(const typename C::t& a) {
    C::add_exact(a, a);
    C::sub_exact(a, a);
    C::mul_exact(a, a);
    C::neg_exact(a);
    C::quo_exact(a, a);
};

template <class C>
concept HasCompareAbs = requires(const typename C::t& a) { C::compare_abs(a, a); };

}  // namespace detail

template <class Coef>
struct Make {
    using coef = typename Coef::t;
    using matrix = Array2D::Array<coef>;

    // The five matrices of the Smith normal form of m: D = L m R,
    // L Linv = identity, R Rinv = identity, in the order (Linv, L, D, R, Rinv).
    struct Smith {
        matrix linv, l, d, r, rinv;
    };

    static std::string to_string(const matrix& m) {
        return Array2D::to_string([](const coef& x) { return Coef::to_string(x); }, m);
    }

    // Larger shapes first (rows, then columns), then the first differing
    // coefficient in row-major order.
    static int compare(const matrix& a, const matrix& b) {
        if (a.row != b.row) return b.row - a.row;
        if (a.col != b.col) return b.col - a.col;
        const auto& x = *a.data;
        const auto& y = *b.data;
        for (std::size_t i = 0; i < x.size(); ++i) {
            int c = Coef::compare(x[i], y[i]);
            if (c != 0) return c;
        }
        return 0;
    }

    static coef coef_add(const coef& a, const coef& b) { return Coef::add(a, b); }
    static coef coef_sub(const coef& a, const coef& b) { return Coef::sub(a, b); }
    static coef coef_mul(const coef& a, const coef& b) { return Coef::mul(a, b); }
    static bool coef_lt(const coef& a, const coef& b) { return Coef::compare(a, b) < 0; }
    static bool coef_eq(const coef& a, const coef& b) { return Coef::compare(a, b) == 0; }
    static bool coef_ne(const coef& a, const coef& b) { return Coef::compare(a, b) != 0; }

    static matrix identity(int n) {
        return Array2D::init<coef>(n, n, [](int i, int j) { return i == j ? Coef::one() : Coef::zero(); });
    }

    static matrix neg(const matrix& m) {
        return Array2D::map([](const coef& x) { return Coef::neg(x); }, m);
    }

    static matrix add(const matrix& a, const matrix& b) {
        if (a.row != b.row || a.col != b.col) detail::assertion("add");
        return Array2D::init<coef>(a.row, a.col, [&](int i, int j) {
            std::size_t k = index(a, i, j);
            return Coef::add((*a.data)[k], (*b.data)[k]);
        });
    }

    static matrix sub(const matrix& a, const matrix& b) {
        if (a.row != b.row || a.col != b.col) detail::assertion("sub");
        return Array2D::init<coef>(a.row, a.col, [&](int i, int j) {
            std::size_t k = index(a, i, j);
            return Coef::sub((*a.data)[k], (*b.data)[k]);
        });
    }

    static matrix mul(const matrix& a, const matrix& b) {
        if (a.col != b.row) detail::assertion("mul");
        return Array2D::init<coef>(a.row, b.col, [&](int i, int j) {
            coef acc = Coef::zero();
            for (int k = 0; k < a.col; ++k) acc = Coef::add(acc, Coef::mul(at(a, i, k), at(b, k, j)));
            return acc;
        });
    }

    // m times v taken as a column.
    static std::vector<coef> mul_matvec(const matrix& m, const std::vector<coef>& v) {
        if (static_cast<std::size_t>(m.col) != v.size()) detail::assertion("mul_matvec");
        std::vector<coef> r;
        r.reserve(static_cast<std::size_t>(m.row));
        for (int i = 0; i < m.row; ++i) {
            coef acc = Coef::zero();
            for (int k = 0; k < m.col; ++k) acc = Coef::add(acc, Coef::mul(at(m, i, k), v[k]));
            r.push_back(std::move(acc));
        }
        return r;
    }

    // v taken as a row, times m.
    static std::vector<coef> mul_vecmat(const std::vector<coef>& v, const matrix& m) {
        if (static_cast<std::size_t>(m.row) != v.size()) detail::assertion("mul_vecmat");
        std::vector<coef> r;
        r.reserve(static_cast<std::size_t>(m.col));
        for (int j = 0; j < m.col; ++j) {
            coef acc = Coef::zero();
            for (int k = 0; k < m.row; ++k) acc = Coef::add(acc, Coef::mul(v[k], at(m, k, j)));
            r.push_back(std::move(acc));
        }
        return r;
    }

    // c times every coefficient of m, c on the left.
    static matrix dot(const coef& c, const matrix& m) {
        return Array2D::map([&](const coef& x) { return Coef::mul(c, x); }, m);
    }

    // The Smith normal form by elementary operations, one stage per diagonal
    // position k:
    //  - pivot: the first nonzero coefficient of least absolute value in the
    //    block D(k.., k..), in row-major order, brought to (k, k); a zero
    //    block ends the whole computation;
    //  - the column below the pivot is cleared by Euclidean steps, a nonzero
    //    remainder swapping in the smaller value as pivot and retrying the
    //    same row; then the row right of it, a nonzero remainder swapping
    //    columns and clearing the column again;
    //  - divisibility: if some coefficient of D(k+1.., k+1..) leaves a
    //    remainder by the pivot, its column is added to column k and the
    //    stage runs again at the same k.
    // Every operation on D is mirrored on L or R, and its inverse on Linv or
    // Rinv.  Signs are left as the operations make them.
    static Smith smith(const matrix& m) { return reduce(m); }

    // smith in the ring's own arithmetic, step by step.
    static Smith reduce(const matrix& m) {
        int r = m.row, c = m.col;
        Smith s{identity(r), identity(r), Array2D::copy(m), identity(c), identity(c)};
        int n = std::min(r, c);
        int k = 0;
        while (k < n) {
            switch (stage(s, k)) {
                case Outcome::Advance: ++k; break;
                case Outcome::Again: break;
                case Outcome::Stop: return s;
            }
        }
        return s;
    }

private:
    enum class Outcome { Advance, Again, Stop };

    static std::size_t index(const matrix& m, int i, int j) {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(m.col) + static_cast<std::size_t>(j);
    }
    static const coef& at(const matrix& m, int i, int j) { return (*m.data)[index(m, i, j)]; }
    static coef& at_mut(const matrix& m, int i, int j) { return (*m.data)[index(m, i, j)]; }

    // The ring operations of the reduction: the exact ones where the ring has them.
    static coef r_add(const coef& a, const coef& b) {
        if constexpr (detail::ExactRing<Coef>) return Coef::add_exact(a, b); else return Coef::add(a, b);
    }
    static coef r_mul(const coef& a, const coef& b) {
        if constexpr (detail::ExactRing<Coef>) return Coef::mul_exact(a, b); else return Coef::mul(a, b);
    }
    static coef r_neg(const coef& a) {
        if constexpr (detail::ExactRing<Coef>) return Coef::neg_exact(a); else return Coef::neg(a);
    }
    static coef r_quo(const coef& a, const coef& b) {
        if constexpr (detail::ExactRing<Coef>) return Coef::quo_exact(a, b); else return Coef::quo(a, b);
    }
    // |a| < |b|, also where |a| itself is out of the ring's range.
    static bool less_abs(const coef& a, const coef& b) {
        if constexpr (detail::HasCompareAbs<Coef>) return Coef::compare_abs(a, b) < 0;
        else return Coef::compare(Coef::abs(a), Coef::abs(b)) < 0;
    }
    static bool is_zero(const coef& a) { return Coef::compare(a, Coef::zero()) == 0; }

    // M(t, .) += alpha M(s, .)
    static void add_row(const matrix& M, int s, int t, const coef& alpha) {
        for (int j = 0; j < M.col; ++j) at_mut(M, t, j) = r_add(at(M, t, j), r_mul(alpha, at(M, s, j)));
    }
    // M(., t) += alpha M(., s)
    static void add_col(const matrix& M, int s, int t, const coef& alpha) {
        for (int i = 0; i < M.row; ++i) at_mut(M, i, t) = r_add(at(M, i, t), r_mul(alpha, at(M, i, s)));
    }

    static Outcome stage(Smith& s, int k) {
        const matrix& D = s.d;
        int r = D.row, c = D.col;

        // Pivot.
        int pi = -1, pj = -1;
        for (int i = k; i < r; ++i)
            for (int j = k; j < c; ++j) {
                const coef& x = at(D, i, j);
                if (is_zero(x)) continue;
                if (pi < 0 || less_abs(x, at(D, pi, pj))) {
                    pi = i;
                    pj = j;
                }
            }
        if (pi < 0) return Outcome::Stop;
        if (pi != k) {
            Array2D::swap_row(D, pi, k);
            Array2D::swap_row(s.l, pi, k);
            Array2D::swap_col(s.linv, pi, k);
        }
        if (pj != k) {
            Array2D::swap_col(D, pj, k);
            Array2D::swap_col(s.r, pj, k);
            Array2D::swap_row(s.rinv, pj, k);
        }

        // Clear the column below the pivot, then the row right of it; a row
        // remainder brings back a column to clear.
        for (;;) {
            for (int i = k + 1; i < r;) {
                coef p = at(D, k, k);
                coef a = at(D, i, k);
                coef q = r_quo(a, p);
                coef rem = Coef::rem(a, p);
                coef mq = r_neg(q);
                add_row(D, k, i, mq);
                add_row(s.l, k, i, mq);
                add_col(s.linv, i, k, q);
                if (is_zero(rem)) {
                    ++i;
                } else {
                    Array2D::swap_row(D, k, i);
                    Array2D::swap_row(s.l, k, i);
                    Array2D::swap_col(s.linv, k, i);
                }
            }
            bool swapped = false;
            for (int j = k + 1; j < c; ++j) {
                coef p = at(D, k, k);
                coef a = at(D, k, j);
                coef q = r_quo(a, p);
                coef rem = Coef::rem(a, p);
                coef mq = r_neg(q);
                add_col(D, k, j, mq);
                add_col(s.r, k, j, mq);
                add_row(s.rinv, j, k, q);
                if (!is_zero(rem)) {
                    Array2D::swap_col(D, k, j);
                    Array2D::swap_col(s.r, k, j);
                    Array2D::swap_row(s.rinv, k, j);
                    swapped = true;
                    break;
                }
            }
            if (!swapped) break;
        }

        // Divisibility of the rest of the matrix by the pivot.
        const coef p = at(D, k, k);
        for (int i = k + 1; i < r; ++i)
            for (int j = k + 1; j < c; ++j)
                if (!is_zero(Coef::rem(at(D, i, j), p))) {
                    add_col(D, j, k, Coef::one());
                    add_col(s.r, j, k, Coef::one());
                    add_row(s.rinv, k, j, r_neg(Coef::one()));
                    return Outcome::Again;
                }
        return Outcome::Advance;
    }
};

// ---- The three rings ---------------------------------------------------------

struct RationalCoef {
    using t = mpq_class;
    static std::string to_string(const t& a) { return Number::string_of_num(a); }
    static int compare(const t& a, const t& b) {
        int c = cmp(a, b);
        return (c > 0) - (c < 0);
    }
    static t zero() { return Number::zero(); }
    static t one() { return Number::one(); }
    static t neg(const t& a) { return -a; }
    static t add(const t& a, const t& b) { return a + b; }
    static t sub(const t& a, const t& b) { return a - b; }
    static t mul(const t& a, const t& b) { return a * b; }
    static t quo(const t& a, const t& b) { return Number::quo_num(a, b); }
    static t rem(const t& a, const t& b) { return Number::mod_num(a, b); }
    static t abs(const t& a) { return ::abs(a); }
};

// Integers of 31 bits, the range of the language's int, held in int32_t.
struct IntCoef {
    using t = int32_t;
    static constexpr int64_t kMin = -(int64_t(1) << 30);
    static constexpr int64_t kMax = (int64_t(1) << 30) - 1;

    // The value modulo 2^31 in [kMin, kMax].
    static t wrap(int64_t x) {
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)) << 1) >> 1;
    }
    static t exact(int64_t x) {
        if (x < kMin || x > kMax)
            throw Global::Failure(
                Global::internal_error("Linear.Int.smith", "integer overflow, use the rational matrices"));
        return static_cast<t>(x);
    }

    static std::string to_string(t a) { return std::to_string(a); }
    static int compare(t a, t b) { return (a > b) - (a < b); }
    static t zero() { return 0; }
    static t one() { return 1; }
    static t neg(t a) { return wrap(-int64_t(a)); }
    static t add(t a, t b) { return wrap(int64_t(a) + b); }
    static t sub(t a, t b) { return wrap(int64_t(a) - b); }
    static t mul(t a, t b) { return wrap(int64_t(a) * b); }
    static t quo(t a, t b) { return wrap(Number::quo_int(a, b)); }
    static t rem(t a, t b) { return static_cast<t>(Number::mod_int(a, b)); }
    static t abs(t a) { return wrap(a < 0 ? -int64_t(a) : int64_t(a)); }

    static t neg_exact(t a) { return exact(-int64_t(a)); }
    static t add_exact(t a, t b) { return exact(int64_t(a) + b); }
    static t sub_exact(t a, t b) { return exact(int64_t(a) - b); }
    static t mul_exact(t a, t b) { return exact(int64_t(a) * b); }
    static t quo_exact(t a, t b) { return exact(Number::quo_int(a, b)); }
    static int compare_abs(t a, t b) {
        int64_t x = a < 0 ? -int64_t(a) : a, y = b < 0 ? -int64_t(b) : b;
        return (x > y) - (x < y);
    }
};

struct FloatCoef {
    using t = double;
    static std::string to_string(t a) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.12g", a);
        return buf;
    }
    // Numeric order, with nan equal to itself and below every number.
    static int compare(t a, t b) {
        if (a < b) return -1;
        if (a > b) return 1;
        if (a == b) return 0;
        bool na = std::isnan(a), nb = std::isnan(b);
        return na == nb ? 0 : (na ? -1 : 1);
    }
    static t zero() { return 0.0; }
    static t one() { return 1.0; }
    static t neg(t a) { return -a; }
    static t add(t a, t b) { return a + b; }
    static t sub(t a, t b) { return a - b; }
    static t mul(t a, t b) { return a * b; }
    static t quo(t a, t b) { return a / b; }
    static t rem(t, t) { return 0.0; }
    static t abs(t a) { return std::fabs(a); }
};

// Over the rationals, a matrix of integers is reduced in machine words,
// which take the same steps to the same matrices at a fraction of the cost
// of GMP's numbers; a fraction in the matrix, or a coefficient that would
// leave the words, reduces it with the rationals.
template <>
Make<RationalCoef>::Smith Make<RationalCoef>::smith(const Make<RationalCoef>::matrix& m);

using Rational = Make<RationalCoef>;
using Int = Make<IntCoef>;
using Float = Make<FloatCoef>;

extern template struct Make<RationalCoef>;
extern template struct Make<IntCoef>;
extern template struct Make<FloatCoef>;

// ---- Conversions between the rings -----------------------------------------

// Element-wise; a coefficient that is a fraction or leaves the 31-bit range
// is a failure.
Int::matrix to_int_matrix(const Rational::matrix& m);
// Element-wise; a fraction is a failure.
Array2D::Array<mpz_class> to_big_int_matrix(const Rational::matrix& m);
Rational::matrix of_int_matrix(const Int::matrix& m);
Rational::matrix of_big_int_matrix(const Array2D::Array<mpz_class>& m);

// The same conversions seen from the integer ring.
inline Rational::matrix to_num_matrix(const Int::matrix& m) { return of_int_matrix(m); }
inline Int::matrix of_num_matrix(const Rational::matrix& m) { return to_int_matrix(m); }

}  // namespace Linear
