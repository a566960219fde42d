/*
 * Checks matrices over rationals, 31-bit integers and floats: arithmetic, ordering, conversions
 * and above all the Smith reduction, which yields a diagonal D with transformations L and R and
 * their inverses. mat builds a matrix from plain rows and expect_mat compares a result with such
 * rows. Templates run the same checks over several coefficient types. Some tests fix each matrix
 * to the last sign, which pins the order of the reduction's steps, while others verify only the
 * relations that must hold between the matrices.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/linear.h"

namespace {

using Rows = std::vector<std::vector<long>>;

template <class L>
typename L::matrix mat(const Rows& rows, int cols = -1) {
    int r = static_cast<int>(rows.size());
    // A matrix without rows cannot tell its width, so cols supplies it: no rows with cols = 3
    // gives 0 x 3. Otherwise the first row sets the width, and the other rows must be at least as
    // long because they are read by index.
    int c = cols >= 0 ? cols : (r == 0 ? 0 : static_cast<int>(rows[0].size()));
    return Array2D::init<typename L::coef>(r, c, [&](int i, int j) { return typename L::coef(rows[i][j]); });
}

template <class L>
void expect_mat(const typename L::matrix& m, const Rows& rows, const char* what) {
    // The expected matrix takes its width from m, so that one without rows gets the right shape.
    // Each expected row must therefore hold at least m.col values.
    EXPECT_EQ(L::compare(m, mat<L>(rows, m.col)), 0) << what << ":\n" << L::to_string(m);
}

// The divisor comes first: divides(2, 6) asks whether 6 mod 2 is 0. The caller keeps a zero
// divisor out.
bool divides(const mpq_class& a, const mpq_class& b) { return Number::mod_num(b, a) == 0; }
bool divides(int32_t a, int32_t b) { return Number::mod_int(b, a) == 0; }

// D = L m R, L Linv = I, R Rinv = I, D diagonal, each diagonal coefficient
// dividing the next.
template <class L>
void expect_smith_invariants(const typename L::matrix& m, const typename L::Smith& s) {
    using C = typename L::coef;
    EXPECT_EQ(L::compare(s.d, L::mul(L::mul(s.l, m), s.r)), 0) << L::to_string(m);
    EXPECT_EQ(L::compare(L::mul(s.l, s.linv), L::identity(m.row)), 0);
    EXPECT_EQ(L::compare(L::mul(s.linv, s.l), L::identity(m.row)), 0);
    EXPECT_EQ(L::compare(L::mul(s.r, s.rinv), L::identity(m.col)), 0);
    for (int i = 0; i < m.row; ++i)
        for (int j = 0; j < m.col; ++j)
            if (i != j) {
                EXPECT_EQ(Array2D::get(s.d, i, j), C(0)) << L::to_string(s.d);
            }
    int n = std::min(m.row, m.col);
    for (int k = 0; k + 1 < n; ++k) {
        C a = Array2D::get(s.d, k, k), b = Array2D::get(s.d, k + 1, k + 1);
        // Zero divides nothing but zero, so once a diagonal entry is 0 the next must be 0 as well.
        // This puts the zeros of a matrix of lower rank at the end.
        if (a != C(0)) EXPECT_TRUE(divides(a, b)) << L::to_string(s.d);
        else EXPECT_EQ(b, C(0)) << L::to_string(s.d);
    }
}

// 2 and 3 are coprime, so the factors become 1 and 6 up to sign. By hand, L m is {{-2, 3}, {6,
// -6}}, and times R this gives {{1, 0}, {0, -6}}. The sign of -6 is kept as the steps leave it, so
// a reduction that takes other steps may be valid and still fail here.
template <class L>
void worked_example() {
    auto m = mat<L>({{2, 0}, {0, 3}});
    auto s = L::smith(m);
    expect_mat<L>(s.d, {{1, 0}, {0, -6}}, "D");
    expect_mat<L>(s.l, {{-1, 1}, {3, -2}}, "L");
    expect_mat<L>(s.r, {{1, -3}, {1, -2}}, "R");
    expect_mat<L>(s.linv, {{2, 1}, {3, 1}}, "L^-1");
    expect_mat<L>(s.rinv, {{-2, 3}, {-1, 1}}, "R^-1");
    // The input is left as it was.
    expect_mat<L>(m, {{2, 0}, {0, 3}}, "input");
}

TEST(LinearSmith, WorkedExampleRational) { worked_example<Linear::Rational>(); }
TEST(LinearSmith, WorkedExampleInt) { worked_example<Linear::Int>(); }

// The smallest absolute value occurs twice in the row: the first one in
// row-major order is the pivot, which fixes R.
template <class L>
void first_pivot_wins() {
    auto s = L::smith(mat<L>({{5, 2, 2}}));
    expect_mat<L>(s.d, {{1, 0, 0}}, "D");
    // The first column of R gives 5 * 1 + 2 * -2 = 1, the new pivot, and the others cancel: 5 * -2
    // + 2 * 5 = 0 and 5 * -2 + 2 * 4 + 2 = 0. The last row 0 0 1 shows that the second 2 took no
    // part in making the pivot.
    expect_mat<L>(s.r, {{1, -2, -2}, {-2, 5, 4}, {0, 0, 1}}, "R");
    expect_mat<L>(s.rinv, {{5, 2, 2}, {2, 1, 0}, {0, 0, 1}}, "R^-1");
    expect_mat<L>(s.l, {{1}}, "L");
}

TEST(LinearSmith, FirstSmallestPivotWins) {
    first_pivot_wins<Linear::Rational>();
    first_pivot_wins<Linear::Int>();
}

TEST(LinearSmith, EdgeShapes) {
    using L = Linear::Rational;
    struct Case {
        Rows m;
        // The width is passed to mat, since empty rows do not carry it, and the row count is
        // checked against the matrix built.
        int rows, cols;
        Rows d;
    };
    std::vector<Case> cases = {
        {{{0, 0}, {0, 0}}, 2, 2, {{0, 0}, {0, 0}}},
        {{}, 0, 3, {}},
        {{{}, {}}, 2, 0, {{}, {}}},
        {{{6}}, 1, 1, {{6}}},
        {{{-6}}, 1, 1, {{-6}}},
        {{{0, 4}, {0, 0}}, 2, 2, {{4, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        auto m = mat<L>(c.m, c.cols);
        ASSERT_EQ(m.row, c.rows);
        auto s = L::smith(m);
        expect_mat<L>(s.d, c.d, "D");
        expect_smith_invariants<L>(m, s);
    }
    // Nothing to reduce: identity transformations.
    for (const Rows& z : {Rows{{0, 0}, {0, 0}}, Rows{{6}}}) {
        auto s = L::smith(mat<L>(z));
        int n = static_cast<int>(z.size());
        EXPECT_EQ(L::compare(s.l, L::identity(n)), 0);
        EXPECT_EQ(L::compare(s.linv, L::identity(n)), 0);
        EXPECT_EQ(L::compare(s.r, L::identity(static_cast<int>(z[0].size()))), 0);
        EXPECT_EQ(L::compare(s.rinv, L::identity(static_cast<int>(z[0].size()))), 0);
    }
}

// These matrices are checked by relations and not by fixed results. The rows of {{4, 6}, {6, 9},
// {8, 12}} are multiples of (2, 3), so the second factor must be 0. The diagonal 3, 5, 7 has to
// become 1, 1, 105 up to sign to meet the divisibility rule.
TEST(LinearSmith, InvariantsOverExactRings) {
    std::vector<Rows> cases = {
        {{2, 4, 4}, {-6, 6, 12}, {10, -4, -16}},
        {{4, 6}, {6, 9}, {8, 12}},
        {{3, 0, 0, 0}, {0, 5, 0, 0}, {0, 0, 7, 0}},
        {{0, 0, 0}, {0, 0, 12}},
        {{12, 18, 30}, {8, 20, 44}, {-4, 6, 7}, {1, 1, 1}},
        {{-7, 3}, {5, -11}},
    };
    for (const auto& rows : cases) {
        auto mq = mat<Linear::Rational>(rows);
        expect_smith_invariants<Linear::Rational>(mq, Linear::Rational::smith(mq));
        auto mi = mat<Linear::Int>(rows);
        expect_smith_invariants<Linear::Int>(mi, Linear::Int::smith(mi));
    }
}

// Rational::smith reduces a matrix of integers in machine words: its five
// matrices must be those of the reduction in rationals, also where the words
// overflow midway (big coefficients, the products of coprime ones) and where
// a fraction or a coefficient beyond the words sends it to the rationals.
TEST(LinearSmith, WordsTakeTheRationalsSteps) {
    using Q = Linear::Rational;
    auto same = [](const Q::matrix& m, const char* what) {
        // reduce works in rationals throughout and serves as the reference. All five matrices are
        // compared because an equal D alone could come from different steps.
        Q::Smith w = Q::smith(m), r = Q::reduce(m);
        EXPECT_EQ(Q::compare(w.d, r.d), 0) << what << "\n" << Q::to_string(m);
        EXPECT_EQ(Q::compare(w.l, r.l), 0) << what << "\n" << Q::to_string(m);
        EXPECT_EQ(Q::compare(w.linv, r.linv), 0) << what << "\n" << Q::to_string(m);
        EXPECT_EQ(Q::compare(w.r, r.r), 0) << what << "\n" << Q::to_string(m);
        EXPECT_EQ(Q::compare(w.rinv, r.rinv), 0) << what << "\n" << Q::to_string(m);
    };
    // A fixed seed repeats the same matrices on every run. It must not be 0, since shifts and
    // exclusive ors would then give 0 for ever.
    uint64_t seed = 88172645463325252ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    const long spans[] = {3, 20, 1000, 1L << 31, 1L << 61};
    for (int round = 0; round < 400; ++round) {
        int r = 1 + static_cast<int>(next() % 6), c = 1 + static_cast<int>(next() % 6);
        // Each span serves 80 of the 400 rounds, from tiny values to ones whose products leave a
        // 64-bit word.
        long span = spans[round % 5];
        Q::matrix m = Array2D::init<mpq_class>(r, c, [&](int, int) {
            // Gives values from -span to span: with span = 3, a remainder of 0 to 6 less 3. For
            // the largest span, 2 * span + 1 is 2^62 + 1, which still fits a 64-bit long.
            long x = static_cast<long>(next() % static_cast<uint64_t>(2 * span + 1)) - span;
            // Besides the zeros drawn by chance, about one entry in three is set to 0, so that
            // zero rows, zero columns and lower ranks turn up.
            return mpq_class(next() % 3 == 0 ? 0 : x);
        });
        same(m, "random");
    }
    // Each entry fits a word, but the last factor is the product of all three, near 2^93.
    same(mat<Q>({{2147483647, 0, 0}, {0, 2147483629, 0}, {0, 0, 2147483587}}), "coprime primes");
    // LONG_MIN has no positive counterpart in a long, so neither its negation nor its absolute
    // value can be held in a word.
    same(mat<Q>({{LONG_MIN, 3}, {-1, LONG_MIN}}), "the smallest word");
    same(mat<Q>({{0, 0}, {0, 0}}), "zero");
    Q::matrix big = mat<Q>({{4, 6}, {6, 9}});
    Array2D::set(big, 0, 1, mpq_class(mpz_class(1) << 70));
    same(big, "a coefficient beyond the words");
    Q::matrix frac = mat<Q>({{4, 6}, {6, 9}});
    Array2D::set(frac, 1, 0, mpq_class(1, 2));
    same(frac, "a fraction");
}

TEST(LinearSmith, IntOverflowFailsInsteadOfWrapping) {
    // Two large coprime diagonal entries: the last invariant factor is their
    // product, far beyond 31 bits.
    Rows rows = {{536870911, 0}, {0, 536870909}};
    auto si = mat<Linear::Int>(rows);
    try {
        Linear::Int::smith(si);
        // Reached if smith returns normally, so a silently wrapped result is reported as a failure
        // too.
        ADD_FAILURE() << "no failure";
    } catch (const Global::Failure& e) {
        EXPECT_NE(e.text.find("overflow"), std::string::npos) << e.text;
    }
    auto sq = Linear::Rational::smith(mat<Linear::Rational>(rows));
    // The product is near 2^58, which the rationals hold exactly. abs is taken because the
    // reduction does not fix the sign.
    EXPECT_EQ(abs(Array2D::get(sq.d, 1, 1)), mpq_class(536870911L) * 536870909L);
    // The smallest int is a legal coefficient: only its absolute value is
    // outside the ring, and that is never stored.
    auto sm = Linear::Int::smith(mat<Linear::Int>({{-1073741824}}));
    EXPECT_EQ(Array2D::get(sm.d, 0, 0), -1073741824);
}

TEST(LinearSmith, FloatIsPlainElimination) {
    using L = Linear::Float;
    // The remainder is always 0: no divisibility fix.
    auto s = L::smith(mat<L>({{2, 0}, {0, 3}}));
    expect_mat<L>(s.d, {{2, 0}, {0, 3}}, "D");
    expect_mat<L>(s.r, {{1, 0}, {0, 1}}, "R");
    auto m = mat<L>({{1, 2}, {3, 4}});
    auto t = L::smith(m);
    // The 1 in the corner clears its row and column, which leaves 4 - 3 * 2 = -2.
    expect_mat<L>(t.d, {{1, 0}, {0, -2}}, "D");
    expect_mat<L>(L::mul(L::mul(t.l, m), t.r), {{1, 0}, {0, -2}}, "L m R");
    // Entries are padded on the left to the widest one of the whole matrix, here 3 characters,
    // with a blank between columns. That is why three blanks stand before the 1.
    EXPECT_EQ(L::to_string(L::dot(0.5, m)), "|0.5   1|\n|1.5   2|");
    // The sum is not exactly 0.3 in binary. Printing 12 significant digits hides the difference.
    EXPECT_EQ(Linear::FloatCoef::to_string(0.1 + 0.2), "0.3");
    EXPECT_EQ(Linear::FloatCoef::to_string(1.0 / 3.0), "0.333333333333");
}

TEST(LinearMatrix, Arithmetic) {
    using L = Linear::Rational;
    auto a = mat<L>({{1, 2, 3}, {4, 5, 6}});
    auto b = mat<L>({{7, 8}, {9, 10}, {11, 12}});
    expect_mat<L>(L::mul(a, b), {{58, 64}, {139, 154}}, "mul");
    expect_mat<L>(L::add(a, a), {{2, 4, 6}, {8, 10, 12}}, "add");
    expect_mat<L>(L::sub(a, L::dot(2, a)), {{-1, -2, -3}, {-4, -5, -6}}, "sub");
    expect_mat<L>(L::neg(a), {{-1, -2, -3}, {-4, -5, -6}}, "neg");
    expect_mat<L>(L::dot(2, a), {{2, 4, 6}, {8, 10, 12}}, "dot");
    std::vector<mpq_class> v = {1, 0, -1};
    // The first entry is 1 * 1 + 2 * 0 + 3 * -1 = -2. With the vector on the left, the rows are
    // combined instead, and 1 - 4 gives -3.
    EXPECT_EQ(L::mul_matvec(a, v), (std::vector<mpq_class>{-2, -2}));
    EXPECT_EQ(L::mul_vecmat(std::vector<mpq_class>{1, -1}, a), (std::vector<mpq_class>{-3, -3, -3}));
    // A 0 x 2 times 2 x 3 gives 0 x 3; a 2 x 0 times 0 x 2 gives zeros.
    auto z = L::mul(Array2D::make<mpq_class>(2, 0, 0), Array2D::make<mpq_class>(0, 2, 0));
    expect_mat<L>(z, {{0, 0}, {0, 0}}, "empty product");

    // The shapes do not match: 2 x 2 against 2 x 3, then 2 x 3 times 2 x 3, then vectors of length
    // 1 where 3 and 2 are needed. Each must fail before a result is built from entries that do not
    // exist.
    EXPECT_THROW(L::add(mat<L>({{1, 2}, {3, 4}}), a), Global::Failure);
    EXPECT_THROW(L::sub(mat<L>({{1, 2}, {3, 4}}), a), Global::Failure);
    EXPECT_THROW(L::mul(a, a), Global::Failure);
    EXPECT_THROW(L::mul_matvec(a, std::vector<mpq_class>{1}), Global::Failure);
    EXPECT_THROW(L::mul_vecmat(std::vector<mpq_class>{1}, a), Global::Failure);

    mpq_class half(1, 2);
    auto h = Array2D::init<mpq_class>(1, 2, [&](int, int j) { return j == 0 ? half : mpq_class(-3); });
    EXPECT_EQ(L::to_string(h), "|1/2  -3|");
}

// Plain arithmetic keeps 31 bits and wraps, unlike smith over the same type, which fails on
// overflow. 2^30 - 1 plus 1 becomes -2^30, and doubled it is 2^31 - 2, which wraps to -2.
TEST(LinearMatrix, IntArithmeticWraps) {
    using L = Linear::Int;
    auto a = mat<L>({{1073741823}});
    expect_mat<L>(L::add(a, mat<L>({{1}})), {{-1073741824}}, "wrap");
    expect_mat<L>(L::mul(a, mat<L>({{2}})), {{-2}}, "wrap");
    // The quotient is cut towards zero, while the remainder is 1 where the C++ operator would give
    // -1.
    EXPECT_EQ(Linear::IntCoef::quo(-7, 2), -3);
    EXPECT_EQ(Linear::IntCoef::rem(-7, 2), 1);
}

// Shape is compared before content, and the smaller matrix ranks higher: two rows against three
// give 1, and so do two columns against three. For equal shapes the first difference in row-major
// order decides, so 9 against 2 in the first row outweighs 3 against 9 in the second.
TEST(LinearMatrix, Compare) {
    using L = Linear::Rational;
    struct Case {
        Rows a, b;
        int sign;
    };
    std::vector<Case> cases = {
        {{{1, 2}, {3, 4}}, {{1, 2}, {3, 4}, {5, 6}}, 1},
        {{{1, 2}, {3, 4}, {5, 6}}, {{1, 2}, {3, 4}}, -1},
        {{{1, 2}}, {{1, 2, 3}}, 1},
        {{{1, 2}, {3, 4}}, {{1, 2}, {3, 5}}, -1},
        {{{1, 9}, {3, 4}}, {{1, 2}, {9, 9}}, 1},
        {{{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}, 0},
    };
    // Reduces a result to -1, 0 or 1, so the table relies on the sign and not on the size of what
    // compare returns.
    auto sign = [](int x) { return (x > 0) - (x < 0); };
    for (const auto& c : cases) EXPECT_EQ(sign(L::compare(mat<L>(c.a), mat<L>(c.b))), c.sign);
    EXPECT_EQ(L::compare(mat<L>({{1, 2}, {3, 4}}), mat<L>({{1, 2}, {3, 4}, {5, 6}})), 1);
    EXPECT_TRUE(L::coef_lt(1, 2));
    EXPECT_TRUE(L::coef_eq(mpq_class(2, 4), mpq_class(1, 2)));
    EXPECT_TRUE(L::coef_ne(1, 2));
}

TEST(LinearMatrix, Conversions) {
    auto q = mat<Linear::Rational>({{1, -2}, {1073741823, -1073741824}});
    auto i = Linear::to_int_matrix(q);
    // The coefficients lie row after row in one vector. The last two are the ends of the 31-bit
    // range, 2^30 - 1 and -2^30, and must pass unchanged.
    EXPECT_EQ(*i.data, (std::vector<int32_t>{1, -2, 1073741823, -1073741824}));
    EXPECT_EQ(Linear::Rational::compare(Linear::of_int_matrix(i), q), 0);
    EXPECT_EQ(Linear::Rational::compare(Linear::to_num_matrix(i), q), 0);
    auto z = Linear::to_big_int_matrix(q);
    EXPECT_EQ((*z.data)[3], mpz_class(-1073741824));
    EXPECT_EQ(Linear::Rational::compare(Linear::of_big_int_matrix(z), q), 0);
    // One above the largest value the ring holds: the conversion fails here, whereas adding 1 in
    // the ring wraps.
    EXPECT_THROW(Linear::to_int_matrix(mat<Linear::Rational>({{1073741824}})), Global::Failure);
    auto frac = Array2D::make<mpq_class>(1, 1, mpq_class(1, 2));
    EXPECT_THROW(Linear::of_num_matrix(frac), Global::Failure);
    EXPECT_THROW(Linear::to_big_int_matrix(frac), Global::Failure);
}

}  // namespace
